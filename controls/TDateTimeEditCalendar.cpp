#include "controls/TDateTimeEdit.h"

#include "controls/ShowModalCentered.h"
#include "platform/DateTimeValue.h"
#include "platform/ResStrings.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The calendar window of TDateTimeEdit.

namespace {

constexpr int CalendarSide = 300;
constexpr int PanelHeight = 40;
constexpr int StepButtonWidth = 40;

} // namespace

void TDateTimeEdit::OpenCalendar()
{
    if (FdForm) {
        FdForm->showNormal();
        FdForm->raise();
        FdForm->activateWindow();
        return;
    }
    const QString name = objectName() + QStringLiteral("dForm");
    auto* form = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setObjectName(name);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(LoadResString(rsSelectDate));
    form->setFixedSize(CalendarSide, CalendarSide);

    FPanel = new QLabel(QStringLiteral("--"), form);
    FPanel->setObjectName(name + QStringLiteral("Panel"));
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setFixedHeight(PanelHeight);
    FPanel->setFrameShape(QFrame::Panel);
    FPanel->setFrameShadow(QFrame::Raised);
    FBtnPrev = new QPushButton(QStringLiteral("<<"), FPanel);
    FBtnPrev->setObjectName(name + QStringLiteral("BtnPrev"));
    FBtnNext = new QPushButton(QStringLiteral(">>"), FPanel);
    FBtnNext->setObjectName(name + QStringLiteral("BtnNext"));
    auto* panelLayout = new QHBoxLayout(FPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {FBtnPrev, FBtnNext}) {
        button->setFixedSize(StepButtonWidth, PanelHeight);
        button->setAutoDefault(false);
    }
    panelLayout->addWidget(FBtnPrev);
    panelLayout->addStretch();
    panelLayout->addWidget(FBtnNext);

    FCalendar = new QCalendarWidget(form);
    FCalendar->setObjectName(name + QStringLiteral("Calendar"));
    FCalendar->setFirstDayOfWeek(Qt::Monday);
    // The panel above is the calendar's title and navigation.
    FCalendar->setNavigationBarVisible(false);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FPanel);
    layout->addWidget(FCalendar);

    connect(FBtnPrev, &QPushButton::clicked, this, [this] { StepCalendarMonth(-1); });
    connect(FBtnNext, &QPushButton::clicked, this, [this] { StepCalendarMonth(1); });
    connect(FCalendar, &QCalendarWidget::currentPageChanged, this, &TDateTimeEdit::ShowCalendarTitle);
    // A double click (or Enter) on a date.
    connect(FCalendar, &QCalendarWidget::activated, this, &TDateTimeEdit::PickCalendarDate);
    // Closed is forgotten at once; the window itself goes when control is back in the event loop.
    connect(form, &QDialog::finished, this, [this] {
        FdForm = nullptr;
        FPanel = nullptr;
        FBtnPrev = nullptr;
        FBtnNext = nullptr;
        FCalendar = nullptr;
    });

    QDate shown = Today();
    if (FValue != 0) {
        if (const std::optional<TDateTimeParts> parts = DecodeDateTime(FValue))
            shown = QDate(parts->year, parts->month, parts->day);
    }
    FCalendar->setSelectedDate(shown);
    FCalendar->setCurrentPage(shown.year(), shown.month());
    ShowCalendarTitle(shown.year(), shown.month());
    FdForm = form;
    ShowModalCentered(this, form);
}

void TDateTimeEdit::StepCalendarMonth(int months)
{
    if (!FCalendar)
        return;
    // addMonths keeps the day where the new month has it, else takes the month's last day.
    const QDate date = FCalendar->selectedDate().addMonths(months);
    FCalendar->setSelectedDate(date);
    FCalendar->setCurrentPage(date.year(), date.month());
}

void TDateTimeEdit::ShowCalendarTitle(int year, int month)
{
    if (!FPanel)
        return; // closed, not yet freed
    // The month's own name ("mmmm yyyy"), not the form used inside a date.
    const QLocale locale = QLocale::system();
    FPanel->setText(locale.standaloneMonthName(month) + u' ' + QString::number(year));
}

void TDateTimeEdit::PickCalendarDate(QDate date)
{
    // A read-only field is looked at, never changed, from the calendar too.
    if (isReadOnly()) {
        if (FdForm)
            FdForm->close();
        return;
    }
    if (const std::optional<double> value = EncodeDate(date.year(), date.month(), date.day()))
        SetValueByUser(*value, date.toString(Qt::ISODate));
    if (FdForm)
        FdForm->close();
}
