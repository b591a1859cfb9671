// A top-level window that is shown and then given one pass of the message pump, as start-up
// shows its splash and pumps once before the long steps, is on the screen with its picture:
// on Windows its WM_PAINT waits in the queue for that pump. The screen is read back through a
// connection of the test's own, as a screenshot tool would, and nothing pumps meanwhile.
// Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ui_xvfb_server.h"
#include "win32.h"

namespace {

// The picture: four quadrants of colours that neither an unpainted window nor the empty
// screen shows.
const int kWidth = 160, kHeight = 100;
const COLORREF kQuadrants[4] = {RGB(200, 30, 40), RGB(30, 160, 60), RGB(40, 60, 210),
                                RGB(230, 200, 20)};

COLORREF QuadrantAt(int x, int y) { return kQuadrants[(y >= kHeight / 2) * 2 + (x >= kWidth / 2)]; }

// The bitmap behind the window, drawn once into a memory DC.
HBITMAP MakePicture() {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(memory, picture);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const int left = quadrant % 2 * kWidth / 2, top = quadrant / 2 * kHeight / 2;
    const RECT area{left, top, left + kWidth / 2, top + kHeight / 2};
    HBRUSH brush = CreateSolidBrush(kQuadrants[quadrant]);
    FillRect(memory, &area, brush);
    DeleteObject(brush);
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
  return picture;
}

HBITMAP thePicture = nullptr;

// As the splash paints: the picture copied whole, the background never erased.
LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ previous = SelectObject(memory, thePicture);
      BitBlt(dc, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, previous);
      DeleteDC(memory);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Start-up's one pump: every waiting message once, no waiting for more.
void PumpOnce(HWND window) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageA(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class PaintedAfterOnePump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<zrt::test::XvfbServer>();
    if (!server_->Running()) return;
    // Before the first UI call, which picks the back end for the process.
    setenv("DISPLAY", server_->Name().c_str(), 1);
    unsetenv("ZRT_UI_SCRIPT");
    unsetenv("ZRT_UI_TRANSCRIPT");
    screen_ = XOpenDisplay(server_->Name().c_str());
    WNDCLASSA info{};
    info.lpfnWndProc = PictureProc;
    info.lpszClassName = "PictureWindow";
    RegisterClassA(&info);
    thePicture = MakePicture();
  }
  static void TearDownTestSuite() {
    if (thePicture) DeleteObject(thePicture);
    if (screen_) XCloseDisplay(screen_);
    server_.reset();
  }
  void SetUp() override {
    if (!server_->Running()) GTEST_SKIP() << server_->Problem();
    ASSERT_NE(nullptr, screen_);
  }

  // Whether the screen shows the picture at the window's place, read through the test's own
  // connection: never pumping, waiting at most a few seconds for the server to take the
  // drawing that the pump sent it.
  static bool ScreenShowsPicture(const RECT& place, std::string* seen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      XImage* image = XGetImage(screen_, DefaultRootWindow(screen_), place.left, place.top,
                                kWidth, kHeight, AllPlanes, ZPixmap);
      if (!image) return false;
      int wrong = 0;
      unsigned long firstWrong = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          const COLORREF colour = RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
          if (colour != QuadrantAt(x, y) && wrong++ == 0) firstWrong = pixel;
        }
      }
      XDestroyImage(image);
      if (wrong == 0) return true;
      if (std::chrono::steady_clock::now() > end) {
        char text[96];
        std::snprintf(text, sizeof text, "%d of %d pixels wrong, the first 0x%06lx", wrong,
                      kWidth * kHeight, firstWrong);
        *seen = text;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  static inline std::unique_ptr<zrt::test::XvfbServer> server_;
  static inline Display* screen_ = nullptr;
};

TEST_F(PaintedAfterOnePump, TopLevelWindowsShowTheirPictureWithoutFurtherPumping) {
  struct Case {
    const char* name;
    DWORD style;
    bool visibleAtCreation;  // else shown afterwards with ShowWindow, as a dialog is
  };
  const Case cases[] = {
      {"unframed pop-up created visible, as the splash", WS_POPUP | WS_VISIBLE, true},
      {"captioned window created visible", WS_POPUP | WS_CAPTION | WS_VISIBLE, true},
      {"captioned window shown after creation", WS_POPUP | WS_CAPTION, false},
  };
  int x = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture fills the client area; a caption's frame lies around it.
    RECT outer{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&outer, c.style, FALSE, 0);
    HWND window = CreateWindowExA(0, "PictureWindow", "picture", c.style, x, 300,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, nullptr, nullptr);
    x += kWidth + 60;
    ASSERT_NE(nullptr, window);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    const RECT place{client.x, client.y, client.x + kWidth, client.y + kHeight};
    if (!c.visibleAtCreation) ShowWindow(window, SW_SHOW);
    PumpOnce(window);
    std::string seen;
    EXPECT_TRUE(ScreenShowsPicture(place, &seen)) << seen;
    DestroyWindow(window);
    PumpOnce(nullptr);
  }
}

}  // namespace
