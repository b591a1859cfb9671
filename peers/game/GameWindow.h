// GameWindow.h: the game's small window on the X display.
#pragma once

#include <cstdint>
#include <string>

// Opens the X display when there is one and the UI is not scripted; false means headless.
bool OpenGameDisplay();

// Shows the summary and a Quit button until Quit, the window's close box, or (when
// closeAfterMilliseconds is non-zero) that much time has passed.
void RunGameWindow(const std::string& summary, uint32_t closeAfterMilliseconds);
