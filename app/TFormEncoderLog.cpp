/*
 * Fills a child window with one read-only text box, sized from that box's font, which takes
 * appended output and gives it all back as text.
 */
#include "app/TFormEncoderLog.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

TFormEncoderLog::TFormEncoderLog(const QString& caption, QWidget* parent)
    : TChildForm(parent), DebugMemo(new QPlainTextEdit(this))
{
    setWindowTitle(caption);
    DebugMemo->setObjectName(QStringLiteral("DebugMemo"));
    DebugMemo->setReadOnly(true);
    // Long lines are reached by scrolling sideways, so a height counted in lines holds.
    DebugMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DebugMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DebugMemo);
    // Room for a useful part of ffmpeg's output; the caption (a whole command line) sets no width.
    const QFontMetrics metrics = DebugMemo->fontMetrics();
    resize(metrics.averageCharWidth() * 100, metrics.lineSpacing() * 24);
}

QSize TFormEncoderLog::MinimumUsefulSize() const
{
    const QFontMetrics metrics = DebugMemo->fontMetrics();
    // Both scroll bars are always shown, so width and height each lose one bar's thickness plus
    // the frame on two sides.
    const int around =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DebugMemo) + 2 * DebugMemo->frameWidth();
    return {metrics.averageCharWidth() * 60 + around, metrics.lineSpacing() * 15 + around};
}

void TFormEncoderLog::AddLines(const QString& lines)
{
    // Begins a new paragraph itself; a trailing "\n" in the argument would add an empty line.
    DebugMemo->appendPlainText(lines);
}

QString TFormEncoderLog::Text() const
{
    return DebugMemo->toPlainText();
}
