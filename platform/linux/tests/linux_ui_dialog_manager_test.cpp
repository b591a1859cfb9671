// The dialog manager: dialogs from compiled templates (DLGTEMPLATEEX and DLGTEMPLATE), the
// dialog procedure's place behind DefDlgProcA, EndDialog and the dialog item helpers
// (unattended back end, no display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32.h"
#include "../ui/dialog_manager.h"
#include "../ui/dialog_template.h"

namespace {

// Assembles dialog templates byte by byte, has windows created from them, and compares those
// windows, their replies and the messages recorded on the way with what the template asked for. A
// TemplateWriter's bytes go through the fixture's Create to CreateDialogIndirectParamA, or
// straight to ReadDialogTemplate where just the parsing is tested; the last test takes its
// templates from resources instead. LoggingProc records through the global theLog, which points at
// the running test's own log from SetUp to TearDown. The initializer below sets the environment
// during static initialization, so it is in place before the first test makes a UI call.
const bool kUnattended = [] {
  // The last argument lets this replace a value inherited from the shell, so the outcome does not
  // depend on where the tests are started.
  setenv("ZRT_UI_SCRIPT", "/dev/null", 1);
  unsetenv("ZRT_UI_TRANSCRIPT");
  return true;
}();

// Writes a compiled template in the layout that Microsoft documents for RT_DIALOG.
class TemplateWriter {
 public:
  struct Item {
    DWORD style;
    int x, y, cx, cy;
    DWORD id;
    const char* className;  // null: the atom below
    WORD atom;
    const char* text;
  };

  // Writes the whole template in one pass; the order of the calls is the file format, so none can
  // be moved. The item count is taken from the list and precedes the items themselves.
  TemplateWriter(bool extended, DWORD style, const char* caption, int x, int y, int cx, int cy,
                 std::vector<Item> items)
      : extended_(extended) {
    if (extended) {
      Word(1);
      // With the version word before it, this signature tells a DLGTEMPLATEEX from a DLGTEMPLATE,
      // which begins directly with its style.
      Word(0xFFFF);
      Dword(0);  // help id
      Dword(0);  // extended style
      Dword(style);
    } else {
      Dword(style);
      // The extended style follows the style here, while the extended form above has the two the
      // other way round.
      Dword(0);
    }
    Word(static_cast<WORD>(items.size()));
    for (int v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
    Word(0);  // no menu
    // A single zero word selects the predefined dialog class, which the tests see as "#32770".
    Word(0);  // the dialog class
    String(caption);
    // The font fields exist just when DS_SETFONT is set; written without it, they would be read as
    // the start of the first item. The plain form has only the point size and the face name.
    if (style & DS_SETFONT) {
      Word(9);
      if (extended) {
        Word(FW_NORMAL);
        // These two single bytes together fill one word, so the strings and items after them stay
        // at even offsets.
        bytes_.push_back(1);  // italic
        bytes_.push_back(0);  // character set
      }
      String("MS Shell Dlg");
    }
    for (const Item& item : items) Add(item);
  }

  // Copies the bytes into DWORD storage, because a template must start on a 4-byte boundary and a
  // byte vector does not promise one. The size is rounded up: 5 bytes take (5 + 3) / 4 = 2 DWORDs,
  // the rest zero. The pointer belongs to the writer and holds until the next call or the writer's
  // end; a Patch made afterwards does not show in it.
  const DLGTEMPLATE* Template() {
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  // Overwrites two bytes in place, low byte first, without moving anything. Both offset and offset
  // + 1 must lie inside the bytes already written.
  void Patch(size_t offset, WORD value) {
    bytes_[offset] = static_cast<unsigned char>(value);
    bytes_[offset + 1] = static_cast<unsigned char>(value >> 8);
  }

 private:
  // Low byte first whatever the host's order: 0x0082 becomes 82 00, the pattern that the
  // malformed-field test searches for.
  void Word(WORD value) {
    bytes_.push_back(static_cast<unsigned char>(value));
    bytes_.push_back(static_cast<unsigned char>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value));
    Word(static_cast<WORD>(value >> 16));
  }
  // Widens each character to one 16-bit unit and ends with a zero word. Going through unsigned
  // char keeps a character above 0x7F from being sign-extended to 0xFFxx.
  void String(const char* text) {
    for (const char* c = text; *c; ++c) Word(static_cast<unsigned char>(*c));
    Word(0);
  }
  // Items start on 4-byte boundaries counted from the template's start, so the padding comes
  // before each item and not after the last. The template therefore ends with a word that belongs
  // to it, and the truncation test can expect even a cut of one byte to be refused.
  void Add(const Item& item) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    if (extended_) {
      Dword(0);
      Dword(0);
      Dword(item.style);
    } else {
      Dword(item.style);
      Dword(0);
    }
    for (int v : {item.x, item.y, item.cx, item.cy}) Word(static_cast<WORD>(v));
    if (extended_) {
      // The id takes four bytes in the extended form and two in the plain one, so ids used with
      // both forms must fit in 16 bits.
      Dword(item.id);
    } else {
      Word(static_cast<WORD>(item.id));
    }
    if (item.className) {
      String(item.className);
    } else {
      // 0xFFFF in place of a class name says that the next word is a predefined class atom.
      Word(0xFFFF);
      Word(item.atom);
    }
    String(item.text);
    Word(0);  // no creation data
  }

  bool extended_;
  std::vector<unsigned char> bytes_;
  std::vector<DWORD> aligned_;
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;

// The launcher's kind of dialog: a text, a check box, OK (default) and Cancel.
TemplateWriter LaunchDialog(bool extended, DWORD extraStyle = 0) {
  // Mixes classes given by atom with one given by name, so both ways of naming a class are read.
  // The check box 1002 is the first item with WS_TABSTOP, which the focus test relies on; the
  // static text before it has none.
  return TemplateWriter(
      extended, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | extraStyle, "Launch", 10, 20,
      200, 100,
      {{kChild | SS_LEFT, 7, 7, 180, 40, 1001, nullptr, 0x0082, "Something is wrong."},
       {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 50, 100, 10, 1002, "Button", 0, "Don't ask"},
       {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 80, 50, 14, IDOK, nullptr, 0x0080, "OK"},
       {kChild | WS_TABSTOP, 145, 80, 50, 14, IDCANCEL, nullptr, 0x0080, "Cancel"},
       {kChild | ES_AUTOHSCROLL, 7, 64, 100, 12, 1003, nullptr, 0x0081, "edit"}});
}

// What the dialog procedure of a test saw, and how it answers.
struct ProcLog {
  std::vector<UINT> messages;
  // The control offered the focus, as passed in WM_INITDIALOG's wParam.
  WPARAM initFocus = 0;
  LPARAM initParam = 0;
  // The one field that is input rather than record: it has to be set before the dialog is created,
  // since WM_INITDIALOG arrives during creation.
  INT_PTR initAnswer = TRUE;
  HFONT fontSeen = nullptr;
};
// A global, because WM_SETFONT reaches the procedure before WM_INITDIALOG brings the creation
// parameter, so a log passed that way would come too late.
ProcLog* theLog = nullptr;

// Records each message before deciding on it, so unhandled ones are in the log too. FALSE leaves
// the message to DefDlgProcA's default handling; TRUE claims it.
INT_PTR CALLBACK LoggingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!theLog) return FALSE;
  theLog->messages.push_back(message);
  switch (message) {
    case WM_SETFONT:
      theLog->fontSeen = reinterpret_cast<HFONT>(wParam);
      return FALSE;
    case WM_INITDIALOG:
      theLog->initFocus = wParam;
      theLog->initParam = lParam;
      return theLog->initAnswer;
    case WM_APP:  // handled, with its answer in DWL_MSGRESULT
      SetWindowLongA(dialog, DWL_MSGRESULT, 42);
      return TRUE;
    case WM_APP + 1:  // handled, leaving DWL_MSGRESULT as DefDlgProcA set it
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogManager : public ::testing::Test {
 protected:
  void SetUp() override { theLog = &log_; }
  // The window goes first, while theLog still points at a live log for the messages that
  // destruction sends. The queue belongs to the thread and outlives the test, so leftovers such as
  // the WM_NULL of EndDialog are drained before the next test looks at it.
  void TearDown() override {
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    theLog = nullptr;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Remembers the window for TearDown, which knows just the latest one; a test that creates
  // several must destroy the earlier ones itself, as the loops below do.
  HWND Create(TemplateWriter& writer, LPARAM param = 0x1234) {
    dialog_ = CreateDialogIndirectParamA(nullptr, writer.Template(), nullptr, LoggingProc, param);
    return dialog_;
  }

  ProcLog log_;
  HWND dialog_ = nullptr;
};

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

TEST_F(DialogManager, BothTemplateFormsMakeTheDialogAndItsControlsInDialogUnits) {
  for (bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
    TemplateWriter writer = LaunchDialog(extended);
    HWND dialog = Create(writer);
    ASSERT_NE(nullptr, dialog);
    char caption[32] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ("Launch", caption);
    EXPECT_EQ("#32770", ClassOf(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));  // no WS_VISIBLE in the template
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(15, rect.left);  // 10 x 6 / 4
    EXPECT_EQ(32, rect.top);   // 20 x 13 / 8
    // The template's size is the client area's; the window has the modal frame (3 pixels)
    // and the caption (19) around it.
    EXPECT_EQ(300 + 2 * 3, rect.right - rect.left);  // 200 x 6 / 4
    EXPECT_EQ(162 + 19 + 2 * 3, rect.bottom - rect.top);  // 100 x 13 / 8
    GetClientRect(dialog, &rect);
    EXPECT_EQ(300, rect.right);
    EXPECT_EQ(162, rect.bottom);

    struct Control {
      int id;
      const char* className;
      const char* text;
      RECT rect;  // in the dialog's client area
    };
    // Positions and sizes are converted separately, x by 6 / 4 and y by 13 / 8, and fractions are
    // dropped. For OK, y is 80 x 13 / 8 = 130 and the height 14 x 13 / 8 = 22.75 gives 22, so the
    // bottom is 152; rounding to nearest would make it 153.
    const Control controls[] = {
        {1001, "Static", "Something is wrong.", {10, 11, 280, 76}},
        {1002, "Button", "Don't ask", {10, 81, 160, 97}},
        {IDOK, "Button", "OK", {135, 130, 210, 152}},
        {IDCANCEL, "Button", "Cancel", {217, 130, 292, 152}},
        {1003, "Edit", "edit", {10, 104, 160, 123}},
    };
    // One font handle is expected everywhere: from the dialog, in the WM_SETFONT its procedure
    // saw, and from each control.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    EXPECT_NE(nullptr, font);
    EXPECT_EQ(font, log_.fontSeen);
    for (const Control& c : controls) {
      SCOPED_TRACE(c.text);
      HWND control = GetDlgItem(dialog, c.id);
      ASSERT_NE(nullptr, control);
      EXPECT_STRCASEEQ(c.className, ClassOf(control).c_str());
      char text[64] = "";
      EXPECT_EQ(std::strlen(c.text), GetDlgItemTextA(dialog, c.id, text, sizeof text));
      EXPECT_STREQ(c.text, text);
      EXPECT_TRUE(GetWindowLongA(control, GWL_STYLE) & WS_CHILD);
      EXPECT_EQ(font, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
      RECT place;
      GetWindowRect(control, &place);
      // GetWindowRect answers in screen coordinates; the conversion takes out the dialog's
      // position, frame and caption before the comparison.
      POINT origin{place.left, place.top};
      ScreenToClient(dialog, &origin);
      EXPECT_EQ(c.rect.left, origin.x);
      EXPECT_EQ(c.rect.top, origin.y);
      EXPECT_EQ(c.rect.right - c.rect.left, place.right - place.left);
      EXPECT_EQ(c.rect.bottom - c.rect.top, place.bottom - place.top);
    }
    DestroyWindow(dialog);
    // Without a fresh log, the font seen in the first pass could satisfy the check in the second.
    log_ = ProcLog();
  }
}

TEST_F(DialogManager, TheDialogProcedureGetsTheFontThenInitDialogAndTrueGivesTheFocus) {
  for (INT_PTR answer : {TRUE, FALSE}) {
    SCOPED_TRACE(answer ? "WM_INITDIALOG answers TRUE" : "WM_INITDIALOG answers FALSE");
    log_ = ProcLog();
    log_.initAnswer = answer;
    // Clears the focus so that the FALSE pass, which expects none, cannot find one left from
    // before.
    SetFocus(nullptr);
    TemplateWriter writer = LaunchDialog(true);
    HWND dialog = Create(writer, 0x5151);
    ASSERT_NE(nullptr, dialog);
    // Other messages may reach the procedure as well; keeping these two fixes their order and that
    // each comes exactly once.
    std::vector<UINT> order;
    for (UINT message : log_.messages) {
      if (message == WM_SETFONT || message == WM_INITDIALOG) order.push_back(message);
    }
    EXPECT_EQ((std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}), order);
    const HWND firstTabStop = GetDlgItem(dialog, 1002);
    EXPECT_EQ(reinterpret_cast<WPARAM>(firstTabStop), log_.initFocus);
    EXPECT_EQ(0x5151, log_.initParam);
    EXPECT_EQ(answer ? firstTabStop : nullptr, GetFocus());
    DestroyWindow(dialog);
  }
}

TEST_F(DialogManager, WsVisibleInTheTemplateShowsTheDialog) {
  TemplateWriter writer = LaunchDialog(true, WS_VISIBLE);
  HWND dialog = Create(writer);
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(DialogManager, DefDlgProcGivesDwlMsgResultForHandledMessagesAndDefaultsTheRest) {
  TemplateWriter writer = LaunchDialog(true);
  HWND dialog = Create(writer);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(42, SendMessageA(dialog, WM_APP, 0, 0));
  // A stale 7 is planted so that the 0 expected next can only come from the reset.
  SetWindowLongA(dialog, DWL_MSGRESULT, 7);
  EXPECT_EQ(0, SendMessageA(dialog, WM_APP + 1, 0, 0));  // reset before each call
  EXPECT_EQ(TRUE, SendMessageA(dialog, WM_INITDIALOG, 0, 0));  // the procedure's own answer

  // OK is the default because of its BS_DEFPUSHBUTTON style; the high word DC_HASDEFID says that
  // the low word really holds an id.
  EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(dialog, DM_GETDEFID, 0, 0));
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(MAKELONG(IDCANCEL, DC_HASDEFID), SendMessageA(dialog, DM_GETDEFID, 0, 0));

  // The close box posts Cancel's click; a disabled Cancel button keeps it from happening.
  MSG msg;
  // Empties the queue so that the WM_COMMAND found below must come from the WM_CLOSE.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PeekMessageA(&msg, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(MAKEWPARAM(IDCANCEL, BN_CLICKED), msg.wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)), msg.lParam);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(PeekMessageA(&msg, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_TRUE(IsWindow(dialog));  // never destroyed by WM_CLOSE

  // Zero is also a legitimate stored value, so the last error is what shows that the index was
  // refused.
  EXPECT_EQ(0, GetWindowLongA(dialog, DLGWINDOWEXTRA));  // past the dialog's extra words
  EXPECT_EQ(ERROR_INVALID_INDEX, GetLastError());
}

TEST_F(DialogManager, EndDialogHidesTheDialogRecordsTheResultAndWakesTheLoop) {
  TemplateWriter writer = LaunchDialog(true, WS_VISIBLE);
  HWND dialog = Create(writer);
  ASSERT_NE(nullptr, dialog);
  INT_PTR result = 0;
  EXPECT_FALSE(zrt::ui::DialogEnded(dialog, &result));
  // Ending only hides the window and stores the result; destroying it is left to whoever runs the
  // dialog, here TearDown.
  ASSERT_TRUE(EndDialog(dialog, 77));
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(zrt::ui::DialogEnded(dialog, &result));
  EXPECT_EQ(77, result);
  MSG msg;
  // The posted WM_NULL carries nothing; its arrival is what makes a loop blocked in GetMessage
  // return and notice that the dialog has ended.
  EXPECT_TRUE(PeekMessageA(&msg, dialog, WM_NULL, WM_NULL, PM_REMOVE));

  EXPECT_FALSE(EndDialog(GetDlgItem(dialog, IDOK), 1));  // not a dialog
}

TEST_F(DialogManager, DialogItemHelpersReachTheControlsById) {
  TemplateWriter writer = LaunchDialog(true);
  HWND dialog = Create(writer);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, 1002));
  EXPECT_TRUE(CheckDlgButton(dialog, 1002, BST_CHECKED));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 1002));
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(dialog, 1002, BM_GETCHECK, 0, 0));
  EXPECT_TRUE(CheckDlgButton(dialog, 4711, BST_CHECKED));  // no such control: nothing done
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, 4711));
  EXPECT_TRUE(SetDlgItemTextA(dialog, 1003, "typed"));
  char text[16] = "x";
  EXPECT_EQ(5u, GetDlgItemTextA(dialog, 1003, text, sizeof text));
  EXPECT_STREQ("typed", text);
  // The buffer still holds "typed" from the call above, so the empty string proves that a missing
  // control clears it.
  EXPECT_EQ(0u, GetDlgItemTextA(dialog, 4711, text, sizeof text));
  EXPECT_STREQ("", text);
}

TEST(DialogTemplateReader, EveryTruncationAndMalformedFieldIsRefused) {
  for (bool extended : {true, false}) {
    TemplateWriter writer = LaunchDialog(extended);
    const std::vector<unsigned char>& bytes = writer.Bytes();
    zrt::ui::DialogTemplate dialog;
    std::string error;
    ASSERT_TRUE(zrt::ui::ReadDialogTemplate(bytes.data(), bytes.size(), &dialog, &error)) << error;
    EXPECT_EQ(5u, dialog.items.size());
    EXPECT_EQ(9, dialog.pointSize);
    // Only the extended form has an italic byte, and the writer sets it to 1.
    EXPECT_TRUE(dialog.italic == extended);
    // Tries each proper prefix, from no bytes to one short of the whole.
    for (size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_FALSE(zrt::ui::ReadDialogTemplate(bytes.data(), size, &dialog, &error))
          << size << " of " << bytes.size() << " bytes";
    }
  }
  struct Case {
    const char* what;
    size_t offset;
    WORD value;
  };
  // Each case changes a single word of an otherwise good extended template. The menu word is at
  // 26: 16 bytes up to the end of the style, 2 for the item count and 8 for position and size; the
  // class word follows at 28.
  const Case cases[] = {
      {"an extended template of another version", 0, 2},
      {"a dialog class by atom", 26 + 2, 0xFFFF},  // after the menu word: class 0xFFFF, 0
      {"a control class atom that is not predefined", 0, 0},  // patched below
  };
  for (const Case& c : cases) {
    TemplateWriter writer = LaunchDialog(true);
    std::vector<unsigned char> bytes = writer.Bytes();
    size_t offset = c.offset;
    WORD value = c.value;
    // The case is recognised by the words "control class" in its description, so rewording that
    // text would leave the class atom unpatched.
    if (std::string(c.what).find("control class") != std::string::npos) {
      // The static control's class atom 0x0082 is the first 0x0082 word after the header.
      for (offset = 26; offset + 1 < bytes.size(); offset += 2) {
        // The 0xFF two bytes back is the marker before an atom, which rules out a plain number
        // that happens to be 0x82. Steps of two suffice because the fields keep to even offsets.
        if (bytes[offset] == 0x82 && bytes[offset + 1] == 0 && bytes[offset - 2] == 0xFF) break;
      }
      value = 0x0099;
    }
    bytes[offset] = static_cast<unsigned char>(value);
    bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
    zrt::ui::DialogTemplate dialog;
    std::string error;
    EXPECT_FALSE(zrt::ui::ReadDialogTemplate(bytes.data(), bytes.size(), &dialog, &error))
        << c.what;
  }
}

TEST_F(DialogManager, AMalformedTemplateFailsTheCreation) {
  TemplateWriter writer = LaunchDialog(true);
  // Must come before Create, which copies the bytes through Template.
  writer.Patch(0, 2);  // dlgVer 2
  SetLastError(0);
  EXPECT_EQ(nullptr, Create(writer));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // The template is refused before the procedure is called even once.
  EXPECT_TRUE(log_.messages.empty());
}

TEST_F(DialogManager, AControlOfAnUnknownClassFailsTheDialogUnlessDsNoFailCreate) {
  for (DWORD noFail : {0ul, DS_NOFAILCREATE}) {
    // The unknown class comes first, so finding control 6 shows that creation went on past the
    // failed item.
    TemplateWriter writer(true, DS_SETFONT | WS_POPUP | noFail, "Unknown", 0, 0, 100, 50,
                          {{kChild, 0, 0, 10, 10, 5, "NoSuchClass", 0, ""},
                           {kChild, 0, 0, 10, 10, 6, "Static", 0, "kept"}});
    HWND dialog = Create(writer);
    if (noFail) {
      ASSERT_NE(nullptr, dialog);
      EXPECT_EQ(nullptr, GetDlgItem(dialog, 5));
      EXPECT_NE(nullptr, GetDlgItem(dialog, 6));
      DestroyWindow(dialog);
    } else {
      EXPECT_EQ(nullptr, dialog);
    }
  }
}

// The launcher's dialog as windres compiles it, from the test's own resources.
const DLGTEMPLATE* ResourceTemplate(int id) {
  // A null module means the running program itself. The result points into its resource data, so
  // callers do not free it; a missing resource gives null, which they check.
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
  if (!resource) return nullptr;
  return static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, resource)));
}

TEST_F(DialogManager, ATemplateResourceIsReadWithinItsSize) {
  const DLGTEMPLATE* whole = ResourceTemplate(7100);
  ASSERT_NE(nullptr, whole);
  // The call passes a pointer but no length; the refusal of the cut template below shows that the
  // read is bounded all the same.
  dialog_ = CreateDialogIndirectParamA(nullptr, whole, nullptr, LoggingProc, 0);
  ASSERT_NE(nullptr, dialog_);
  char caption[32] = "";
  GetWindowTextA(dialog_, caption, sizeof caption);
  EXPECT_STREQ("STR_ZRT_TITLE", caption);
  const int ids[] = {IDCANCEL, IDOK, 1001, 1002, 1004};  // in the script's order
  // Walks the children from the first through their siblings, expecting the template's order; the
  // null after the last id shows that there are no further controls.
  HWND child = GetWindow(dialog_, GW_CHILD);
  for (int id : ids) {
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(id, GetDlgCtrlID(child));
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(nullptr, child);
  EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(dialog_, DM_GETDEFID, 0, 0));

  // Cut inside its controls: refused, though readable bytes follow it in memory.
  const DLGTEMPLATE* cut = ResourceTemplate(7101);
  ASSERT_NE(nullptr, cut);
  SetLastError(0);
  // The result is not kept in dialog_, so TearDown still destroys the first dialog.
  EXPECT_EQ(nullptr, CreateDialogIndirectParamA(nullptr, cut, nullptr, LoggingProc, 0));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
