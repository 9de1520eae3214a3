/*
 * Climbs the parent chain from the widget itself; a form inside an MDI child is recognised by its
 * parent, as it is no window itself.
 */
#include "controls/OwningForm.h"

#include <QMdiSubWindow>
#include <QWidget>

QWidget* OwningForm(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return w;
    }
    return nullptr;
}
