/*
 * Lets the same form stand alone or sit inside an MDI subwindow. FrameWindow tells which case
 * holds from the form's parent, and the methods that show, restore, close or query the window act
 * on its result, so callers need not know. AddToArea wraps a form in a subwindow and fits it into
 * the area; PlaceClearOf can then move that subwindow away from given rectangles.
 */
#include "app/TChildForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TChildForm::TChildForm(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QString TChildForm::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QList<IJFrame*> TChildForm::Frames() const
{
    QList<IJFrame*> frames;
    // The search goes through all descendants, and the cast keeps those that also implement
    // IJFrame.
    for (QObject* child : findChildren<QObject*>()) {
        if (auto* frame = dynamic_cast<IJFrame*>(child))
            frames.append(frame);
    }
    return frames;
}

QWidget* TChildForm::FrameWindow() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<TChildForm*>(this);
}

QMdiSubWindow* TChildForm::AddToArea(QMdiArea* area, TChildForm* form)
{
    // Read before addSubWindow, since the subwindow's layout may resize the form.
    const QSize stored = form->size();
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's title bar and borders: what the window adds to its form's size hint.
    const QSize decoration = sub->sizeHint() - form->sizeHint();
    const QSize available = area->viewport()->size();
    // With a stored 800x600, decoration of 10x30 and an area of 700x500, 810x630 is cut to
    // 700x500; the minimum size hint is applied last and so wins over the area.
    QRect geometry(sub->pos(), (stored + decoration).boundedTo(available).expandedTo(sub->minimumSizeHint()));
    geometry.moveLeft(qMax(0, qMin(geometry.left(), available.width() - geometry.width())));
    geometry.moveTop(qMax(0, qMin(geometry.top(), available.height() - geometry.height())));
    sub->setGeometry(geometry);
    return sub;
}

void TChildForm::PlaceClearOf(QMdiSubWindow* sub, const QList<QRect>& keepClear, const QSize& minimum)
{
    const QRect area = sub->mdiArea() ? sub->mdiArea()->viewport()->rect() : QRect();
    for (const QRect& clear : keepClear) {
        // QRect edges are inclusive, hence the steps of one: a rectangle whose bottom is 199
        // leaves the strip from 200 down.
        const QRect sides[] = {
            QRect(QPoint(area.left(), clear.bottom() + 1), area.bottomRight()),
            QRect(QPoint(clear.right() + 1, area.top()), area.bottomRight()),
            QRect(area.topLeft(), QPoint(area.right(), clear.top() - 1)),
            QRect(area.topLeft(), QPoint(clear.left() - 1, area.bottom())),
        };
        for (const QRect& side : sides) {
            const QRect room = side.intersected(area);
            if (room.width() < minimum.width() || room.height() < minimum.height())
                continue;
            sub->setGeometry(QRect(room.topLeft(), sub->size().boundedTo(room.size())));
            return;
        }
    }
}

bool TChildForm::IsMinimized() const
{
    return FrameWindow()->isMinimized();
}

void TChildForm::RestoreNormal()
{
    FrameWindow()->showNormal();
}

void TChildForm::ShowWindow()
{
    QWidget* frame = FrameWindow();
    frame->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

void TChildForm::CloseWithoutAsking()
{
    FClosingAgreed = true; // the window is freed later, so the flag may be cleared after closing
    FrameWindow()->close();
    FClosingAgreed = false;
}
