#pragma once

#include <functional>

// The window program from its arguments to the end of its event loop: the hand-over to a window
// already running, the icon, the language, the main window and its interrupt. A QApplication must
// exist. `shown` runs once the main window is shown, before the event loop starts (the start-up
// benchmark ends the program there); the result is the program's exit status.
int RunWindowProgram(const std::function<void()>& shown = {});
