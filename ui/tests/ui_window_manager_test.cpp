// The launch-anyway dialog and its box under a real window manager (openbox, on an Xvfb of the
// test's own): the box stays above the dialog when the dialog is raised, the dialog's whole
// window (the manager's frame around its client area) stands where the platform puts its
// frame, and the manager is offered only what each window's style allows. Read back through a
// connection of the test's own. Skipped when Xvfb or openbox is not installed.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ui/DlgLaunchAnyway.h"
#include "ui/tests/test_support.h"
#include "platform/linux/tests/ui_child_process.h"
#include "platform/linux/tests/ui_x_display.h"

namespace {

const char* const kWindowManager = "/usr/bin/openbox";

std::unique_ptr<test::XvfbServer> server;
std::unique_ptr<zrt::test::ChildProcess> manager;
std::string problem;  // why the tests skip

// The test's own connection, with the window manager's view of the windows.
class ManagedScreen : public zrt::test::XClient {
 public:
  ManagedScreen() : XClient(std::getenv("DISPLAY")) {}

  Atom AtomOf(const char* name) { return XInternAtom(Connection(), name, False); }

  // A property of 32-bit items (longs, atoms, windows), empty when it is not set.
  std::vector<long> Property(Window window, const char* name, Atom type = AnyPropertyType) {
    zrt::test::XErrorTrap trap(Connection());
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(Connection(), window, AtomOf(name), 0, 1024, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const long* values = reinterpret_cast<const long*>(data);
      items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
  }

  bool HasAtom(Window window, const char* property, const char* value) {
    const std::vector<long> atoms = Property(window, property, XA_ATOM);
    return std::count(atoms.begin(), atoms.end(), static_cast<long>(AtomOf(value))) > 0;
  }

  // A window of this WM_CLASS class that the manager has taken on (framed it and said how wide
  // the frame is); 0 when there is none.
  Window FindManaged(const std::string& windowClass) {
    zrt::test::XErrorTrap trap(Connection());
    for (long client : Property(DefaultRootWindow(Connection()), "_NET_CLIENT_LIST", XA_WINDOW)) {
      XClassHint hint{};
      if (!XGetClassHint(Connection(), static_cast<Window>(client), &hint)) continue;
      const bool matches = hint.res_class && windowClass == hint.res_class;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (matches && Property(static_cast<Window>(client), "_NET_FRAME_EXTENTS").size() == 4) {
        return static_cast<Window>(client);
      }
    }
    return 0;
  }

  // A plain window of the test's own, mapped on top of the others.
  Window MapCover(const RECT& r) {
    Window cover = XCreateSimpleWindow(Connection(), DefaultRootWindow(Connection()), r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0);
    XClassHint hint{const_cast<char*>("cover"), const_cast<char*>("TestCover")};
    XSetClassHint(Connection(), cover, &hint);
    XMapRaised(Connection(), cover);
    XFlush(Connection());
    return cover;
  }

  // The client window's place on the screen, and the frame's outer rectangle around it.
  RECT ClientRect(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(Connection(), window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(Connection(), window, DefaultRootWindow(Connection()), 0, 0, &x, &y,
                          &child);
    return RECT{x, y, x + attributes.width, y + attributes.height};
  }
  RECT FrameRect(Window window) {
    const RECT client = ClientRect(window);
    const std::vector<long> e = Property(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (e.size() != 4) return client;
    return RECT{client.left - e[0], client.top - e[2], client.right + e[1], client.bottom + e[3]};
  }

  // Asks the manager to activate and raise the window, as a click on it does.
  void Activate(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Connection(), DefaultRootWindow(Connection()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(Connection());
  }

  // The managed windows from the bottom of the stack to the top.
  std::vector<long> Stacking() {
    return Property(DefaultRootWindow(Connection()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  }
};
std::unique_ptr<ManagedScreen> screen;

// The application object, as the launcher has one: AfxMessageBox makes the box modal to the
// active window through it.
CWinApp app("Zerith");

// Runs the program's messages while waiting for the condition (at most five seconds).
bool WaitFor(const std::function<bool()>& done) { return test::PumpUntil(done, 5000); }

// The launch-anyway dialog as shown, looked at once it is on the screen, then ended.
class ShownDialog : public test::DialogOnScreen {
 public:
  std::function<void(ShownDialog&)> whileShown;

 protected:
  void Shown() override {
    if (whileShown) whileShown(*this);
    EndDialog(IDCANCEL);
  }
};

// The X window of a window class, once the manager has it.
Window ManagedWindow(const char* windowClass) {
  Window found = 0;
  WaitFor([&] { return (found = screen->FindManaged(windowClass)) != 0; });
  return found;
}

long StackPlace(const std::vector<long>& stacking, Window window) {
  return std::find(stacking.begin(), stacking.end(), static_cast<long>(window)) - stacking.begin();
}

class UnderAWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!problem.empty()) GTEST_SKIP() << problem;
    ASSERT_TRUE(screen->Open());
  }
};

// While the check box's box is up (its modal loop runs), a timer acts on it once.
std::function<void()> whileBoxShown;
void CALLBACK ActOnBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  whileBoxShown();
}

TEST_F(UnderAWindowManager, TheBoxStaysAboveItsDialogWhenTheDialogIsRaised) {
  Window dialogWindow = 0, boxWindow = 0;
  std::vector<long> transientFor, stackingAfterRaise;
  bool boxIsDialog = false, boxHadKeys = false;
  ShownDialog dialog;
  dialog.whileShown = [&](ShownDialog& self) {
    dialogWindow = ManagedWindow("#32770");
    whileBoxShown = [&] {
      boxWindow = ManagedWindow("ZrtMessageBox");
      if (!boxWindow) return;
      transientFor = screen->Property(boxWindow, "WM_TRANSIENT_FOR", XA_WINDOW);
      boxIsDialog = screen->HasAtom(boxWindow, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
      // Another program's window covers both; then the player brings the dialog forward.
      const Window cover = screen->MapCover(RECT{200, 150, 820, 620});
      WaitFor([&] { return screen->FindManaged("TestCover") != 0; });
      screen->Activate(dialogWindow);
      WaitFor([&] {
        stackingAfterRaise = screen->Stacking();
        return StackPlace(stackingAfterRaise, dialogWindow) > StackPlace(stackingAfterRaise, cover);
      });
      XDestroyWindow(screen->Connection(), cover);
      screen->PressKey(boxWindow, XK_Return);  // the box still takes its keys
      boxHadKeys = true;
    };
    SetTimer(nullptr, 0, 200, &ActOnBox);
    self.GetDlgItem(IDC_DONT_DISPLAY)->SendMessage(BM_CLICK);  // ticking it shows the box
  };
  dialog.DoModal();
  ASSERT_NE(0u, dialogWindow) << "the dialog was not managed";
  ASSERT_NE(0u, boxWindow) << "the box was not managed";
  EXPECT_EQ(std::vector<long>{static_cast<long>(dialogWindow)}, transientFor);
  EXPECT_TRUE(boxIsDialog);
  const long dialogPlace = StackPlace(stackingAfterRaise, dialogWindow);
  ASSERT_LT(dialogPlace, static_cast<long>(stackingAfterRaise.size()));
  EXPECT_GT(StackPlace(stackingAfterRaise, boxWindow), dialogPlace)
      << "the box above the raised dialog";
  EXPECT_TRUE(boxHadKeys);
}

TEST_F(UnderAWindowManager, TheDialogsWholeWindowStandsWhereThePlatformCountsItsFrame) {
  RECT windowRect{}, clientOnScreen{}, xClient{}, xFrame{};
  ShownDialog dialog;
  dialog.whileShown = [&](ShownDialog& self) {
    const Window window = ManagedWindow("#32770");
    if (!window) return;
    self.GetWindowRect(&windowRect);
    RECT client{};
    self.GetClientRect(&client);
    POINT corner{0, 0};
    self.ClientToScreen(&corner);
    clientOnScreen = RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
    xClient = screen->ClientRect(window);
    xFrame = screen->FrameRect(window);
  };
  dialog.DoModal();
  // The platform's window: 550 x 350 with its frame, centred; its client area inside the
  // 3-pixel frame and the 19-pixel caption.
  const int width = DlgLaunchAnyway::kWidth, height = DlgLaunchAnyway::kHeight;
  EXPECT_EQ(width, windowRect.right - windowRect.left);
  EXPECT_EQ(height, windowRect.bottom - windowRect.top);
  EXPECT_EQ((1024 - width) / 2, windowRect.left);
  EXPECT_EQ((768 - height) / 2, windowRect.top);
  EXPECT_EQ(windowRect.left + 3, clientOnScreen.left);
  EXPECT_EQ(windowRect.top + 3 + 19, clientOnScreen.top);
  // The manager keeps the client area where the platform has it and frames it: its frame
  // stands within a few pixels of the platform's, as the Windows build's does under it.
  EXPECT_EQ(clientOnScreen.left, xClient.left);
  EXPECT_EQ(clientOnScreen.top, xClient.top);
  EXPECT_EQ(clientOnScreen.right, xClient.right);
  EXPECT_EQ(clientOnScreen.bottom, xClient.bottom);
  EXPECT_NEAR(windowRect.left, xFrame.left, 4);
  EXPECT_NEAR(windowRect.top, xFrame.top, 4);
  EXPECT_NEAR(windowRect.right, xFrame.right, 4);
  EXPECT_NEAR(windowRect.bottom, xFrame.bottom, 4);
}

TEST_F(UnderAWindowManager, EachWindowIsOfferedWhatItsStyleAllows) {
  // _MOTIF_WM_HINTS: flags (functions and decorations given), functions, decorations.
  const long move = 4, minimize = 8, close = 32;
  const long border = 2, title = 8, menu = 16, minimizeButton = 32;
  struct Case {
    const char* name;
    DWORD style;
    long functions, decorations;
    const char* type;
  };
  const Case cases[] = {
      {"unframed pop-up, as the splash", WS_POPUP, move | close, 0, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {"caption and system menu, as the dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, move | close,
       border | title | menu, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {"with a minimise box", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
       move | close | minimize, border | title | menu | minimizeButton,
       "_NET_WM_WINDOW_TYPE_NORMAL"},
  };
  WNDCLASSA info{};
  info.lpfnWndProc = DefWindowProcA;
  info.lpszClassName = "HintedWindow";
  RegisterClassA(&info);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = CreateWindowExA(0, "HintedWindow", c.name, c.style | WS_VISIBLE, 100, 100, 300,
                                  200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    const Window shown = ManagedWindow("HintedWindow");
    ASSERT_NE(0u, shown);
    const std::vector<long> motif = screen->Property(shown, "_MOTIF_WM_HINTS");
    ASSERT_EQ(5u, motif.size());
    EXPECT_EQ(1 | 2, motif[0]);
    EXPECT_EQ(c.functions, motif[1]);
    EXPECT_EQ(c.decorations, motif[2]);
    EXPECT_TRUE(screen->HasAtom(shown, "_NET_WM_WINDOW_TYPE", c.type));
    // What the manager allows: moving and closing; never resizing or maximising a window
    // without a sizing frame or a maximise box.
    EXPECT_TRUE(screen->HasAtom(shown, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE"));
    EXPECT_TRUE(screen->HasAtom(shown, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE"));
    EXPECT_FALSE(screen->HasAtom(shown, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(screen->HasAtom(shown, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    DestroyWindow(window);
    WaitFor([&] { return !screen->FindManaged("HintedWindow"); });
  }
}

// Starts the window manager on the test's display and waits until it has taken the screen.
std::string StartWindowManager() {
  if (!server->Running()) return server->Problem();
  if (!std::filesystem::exists(kWindowManager)) {
    return std::string(kWindowManager) + " is not installed (scripts/install-deps installs it)";
  }
  manager = std::make_unique<zrt::test::ChildProcess>(
      kWindowManager, std::map<std::string, std::string>{{"DISPLAY", std::getenv("DISPLAY")}},
      std::vector<std::string>{"--sm-disable"});
  ManagedScreen probe;
  if (!probe.Open()) return "no connection to the test's display";
  const Window root = DefaultRootWindow(probe.Connection());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (!probe.Property(root, "_NET_SUPPORTING_WM_CHECK").empty()) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "the window manager did not start: " + manager->Errors();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string folder = test::FreshFolder("window-manager");
  test::SetVariable("ZRT_UI_SCRIPT", "");
  test::SetVariable("ZRT_OBJECTS_DIR", folder);
  // Listing the tests (as the build does to discover them) needs no display.
  if (!::testing::GTEST_FLAG(list_tests)) {
    server = std::make_unique<test::XvfbServer>();
    problem = StartWindowManager();
    screen = std::make_unique<ManagedScreen>();
  }
  const int result = RUN_ALL_TESTS();
  screen.reset();
  if (manager) manager->Terminate(std::chrono::seconds(10));
  manager.reset();
  server.reset();
  return result;
}
