// What a program can ask of its windows and GDI objects: class names, the window tree in
// creation order, WM_SHOWWINDOW on visibility changes, and the kind of a GDI handle
// (unattended back end, no display).
#include <string>
#include <vector>

#include "conformance.h"

namespace {

// Creates small windows of one registered class and GDI objects, then asks the system about them:
// names, relations, visibility messages and handle types. RecordingProc stores WM_SHOWWINDOW
// parameters in the shared showMessages, which a test must clear at the right moment relative to
// the creation of its window. Make builds both popups and children, and the style decides whether
// its parent argument acts as owner or parent. Several tests query again after destruction to see
// how stale handles and changed sibling lists answer.
const zrt_test::UnattendedScript unattended;

// The pair is the shown flag and the reason; a reason of 0 means that the message came from a
// ShowWindow call.
std::vector<std::pair<WPARAM, LPARAM>> showMessages;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW) showMessages.emplace_back(wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registration runs once, on the first call; registering the name again would fail. A failure is
// remembered as null.
const char* TestClass() {
  static const bool registered = [] {
    WNDCLASSA info{};
    info.lpfnWndProc = RecordingProc;
    info.lpszClassName = "QueriedWindow";
    return RegisterClassA(&info) != 0;
  }();
  return registered ? "QueriedWindow" : nullptr;
}

// For a WS_CHILD window the menu parameter carries the control id, hence the cast. For a popup the
// default 0 means no menu.
HWND Make(DWORD style, HWND parent, int id = 0) {
  return CreateWindowExA(0, TestClass(), "", style, 0, 0, 10, 10, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

TEST(WindowQueries, GetClassNameGivesTheRegisteredNameCutToTheBuffer) {
  HWND window = Make(WS_POPUP, nullptr);
  ASSERT_NE(nullptr, window);
  char name[32];
  EXPECT_EQ(13, GetClassNameA(window, name, sizeof name));
  EXPECT_STREQ("QueriedWindow", name);
  // A buffer of 5 holds four characters and the terminating zero; the count returned excludes the
  // zero.
  EXPECT_EQ(4, GetClassNameA(window, name, 5));
  EXPECT_STREQ("Quer", name);
  DestroyWindow(window);
  EXPECT_EQ(0, GetClassNameA(window, name, sizeof name));
  // The call fails with 0 on both paths; the error code alone differs.
  EXPECT_EQ(ZRT_ON_WINE("Wine answers a destroyed window's class name with "
                        "ERROR_INVALID_PARAMETER")
                ? ERROR_INVALID_PARAMETER
                : ERROR_INVALID_WINDOW_HANDLE,
            GetLastError());
}

TEST(WindowQueries, GetWindowWalksChildrenInCreationOrderAndNamesTheOwner) {
  HWND owner = Make(WS_POPUP, nullptr);
  // WS_POPUP turns the parent argument into the owner, so this window is not a child of the first.
  HWND parent = Make(WS_POPUP, owner);  // a top-level window owned by the first
  HWND first = Make(WS_CHILD, parent, 1);
  HWND second = Make(WS_CHILD, parent, 2);
  HWND third = Make(WS_CHILD, parent, 3);
  ASSERT_TRUE(owner && parent && first && second && third);
  struct Case {
    HWND from;
    UINT command;
    HWND expected;
  };
  // Siblings are walked in both directions, and null marks either end of the row. A child has no
  // owner, so GW_OWNER gives null for it although it has a parent.
  const Case cases[] = {
      {parent, GW_CHILD, first},       {first, GW_HWNDNEXT, second},
      {second, GW_HWNDNEXT, third},    {third, GW_HWNDNEXT, nullptr},
      {third, GW_HWNDPREV, second},    {first, GW_HWNDPREV, nullptr},
      {third, GW_HWNDFIRST, first},    {first, GW_HWNDLAST, third},
      {first, GW_CHILD, nullptr},      {parent, GW_OWNER, owner},
      {first, GW_OWNER, nullptr},      {owner, GW_OWNER, nullptr},
  };
  for (const Case& c : cases) {
    // The control ids 1 to 3 tell the children apart in a failure message, where bare handles
    // would say little.
    EXPECT_EQ(c.expected, GetWindow(c.from, c.command))
        << "from " << GetDlgCtrlID(c.from) << ", command " << c.command;
  }
  // A popup's GetParent is its owner; a child's, its parent.
  EXPECT_EQ(owner, GetParent(parent));
  EXPECT_EQ(parent, GetParent(first));
  // Removing the middle child must join its neighbours: the next window after the first is now the
  // third.
  DestroyWindow(second);
  EXPECT_EQ(third, GetWindow(first, GW_HWNDNEXT));
  // Takes the remaining children with it, so they are not destroyed separately.
  DestroyWindow(parent);
  DestroyWindow(owner);
}

TEST(WindowQueries, ShowWindowSendsWmShowWindowOnlyWhenTheVisibilityChanges) {
  HWND window = Make(WS_POPUP, nullptr);
  // Cleared after creation, so that only messages from the ShowWindow calls count. Four calls give
  // two entries, since the repeated SW_SHOW and SW_HIDE change nothing.
  showMessages.clear();
  ShowWindow(window, SW_SHOW);
  ShowWindow(window, SW_SHOW);
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, SW_HIDE);
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{TRUE, 0}, {FALSE, 0}}), showMessages);
  DestroyWindow(window);
  // Here the clearing must come before Make, because a WS_VISIBLE window gets its message during
  // creation.
  showMessages.clear();
  window = Make(WS_POPUP | WS_VISIBLE, nullptr);  // shown at creation, after WM_CREATE
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{TRUE, 0}}), showMessages);
  DestroyWindow(window);
}

TEST(GdiObjectType, EachHandleSaysWhatItIs) {
  LOGFONTA logFont{};
  logFont.lfHeight = -11;
  HFONT font = CreateFontIndirectA(&logFont);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC memory = CreateCompatibleDC(nullptr);
  // The bitmap is never selected into the memory DC, so it can be deleted below while that context
  // still exists.
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
  HDC screen = GetDC(nullptr);
  struct Case {
    const char* what;
    HGDIOBJ handle;
    DWORD type;
  };
  // Memory and screen contexts share the HDC type but report different kinds. Null is no object
  // and gives 0, the value also expected of deleted handles at the end.
  const Case cases[] = {
      {"font", font, OBJ_FONT},
      {"brush", brush, OBJ_BRUSH},
      {"stock pen", GetStockObject(NULL_PEN), OBJ_PEN},
      {"bitmap", bitmap, OBJ_BITMAP},
      {"memory DC", memory, OBJ_MEMDC},
      {"screen DC", screen, OBJ_DC},
      {"null", nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, GetObjectType(c.handle)) << c.what;
  // A context from GetDC is given back with ReleaseDC, while one from CreateCompatibleDC is
  // destroyed with DeleteDC.
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteObject(brush);
  DeleteObject(font);
  EXPECT_EQ(0u, GetObjectType(font)) << "a deleted font";
  EXPECT_EQ(0u, GetObjectType(memory)) << "a deleted DC";
}

}  // namespace
