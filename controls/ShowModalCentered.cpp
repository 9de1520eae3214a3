/*
 * Places the window from the sizes both widgets have at the time of the call, then makes it modal
 * and shows it.
 */
#include "controls/ShowModalCentered.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace {

// The client area of the first window among the component's parents, or null.
QWidget* OwningClientArea(QWidget* component)
{
    for (QWidget* owner = component ? component->parentWidget() : nullptr; owner;
         owner = owner->parentWidget()) {
        // An MDI child is not a window in Qt's sense, so without this test the climb would go on
        // to the main window.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(owner))
            return sub->widget() ? sub->widget() : sub;
        if (owner->isWindow())
            return owner;
    }
    return nullptr;
}

} // namespace

void ShowModalCentered(QWidget* component, QWidget* window)
{
    QPoint place(50, 50);
    if (QWidget* client = OwningClientArea(component)) {
        // A client 400 wide and a window 500 wide would give -50; the clamp makes that 0, so the
        // left edge stays inside.
        const int x = std::max(0, (client->width() - window->width()) / 2);
        const int y = std::max(0, (client->height() - window->height()) / 2);
        place = client->mapToGlobal(QPoint(x, y));
    }
    window->move(place);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}
