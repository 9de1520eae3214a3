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
