#pragma once

class QWidget;

// Shows `window` modally, centred over the client area of the nearest window among the
// component's parents (its top left corner never above or left of that area), or at 50, 50 on the
// screen when there is none. Returns at once: the window blocks input to the others while it is
// open, without an event loop of its own, so the caller goes on when the window is closed
// (e.g. through its finished or destroyed signal).
void ShowModalCentered(QWidget* component, QWidget* window);
