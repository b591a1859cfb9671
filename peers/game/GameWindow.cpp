#include "peers/game/GameWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>

bool OpenGameDisplay() {
  // Tests and the terminal front end script the UI: the game then stays off the screen too.
  if (std::getenv("ZRT_UI_SCRIPT") != nullptr) return false;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // Probe first: FLTK ends the process when it cannot open the display itself.
  Display* connection = XOpenDisplay(nullptr);
  if (connection == nullptr) return false;
  fl_open_display(connection);
  return true;
}

namespace {

void HideWindow(void* window) { static_cast<Fl_Window*>(window)->hide(); }

void OnQuit(Fl_Widget*, void* window) { HideWindow(window); }

}  // namespace

void RunGameWindow(const std::string& summary, uint32_t closeAfterMilliseconds) {
  // In the middle of the screen, as every window of the launcher stands.
  const int width = 420, height = 200;
  Fl_Window window((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height, "Zerith");
  Fl_Box text(10, 10, 400, 140, summary.c_str());
  text.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
  Fl_Button quit(310, 160, 100, 30, "Quit");
  quit.callback(OnQuit, &window);
  window.end();
  window.show();
  if (closeAfterMilliseconds != 0) Fl::add_timeout(closeAfterMilliseconds / 1000.0, HideWindow, &window);
  Fl::run();
  Fl::remove_timeout(HideWindow, &window);
}
