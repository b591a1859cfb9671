// Dialog template scripts: what the parser reads from a DIALOGEX statement, and the numbers
// that do not fit a compiled template's fields, which it refuses instead of wrapping.
#include <gtest/gtest.h>

#include <string>

#include "../ui/dialog_template.h"

namespace {

using zrt::ui::DialogTemplate;
using zrt::ui::ParseDialogTemplate;

std::string Script(const std::string& header, const std::string& control) {
  return header + "\nSTYLE DS_SETFONT | WS_POPUP\nCAPTION \"Title\"\nBEGIN\n" + control +
         "\nEND\n";
}

const char kHeader[] = "139 DIALOGEX 0, 0, 354, 175";
const char kControl[] = "CONTROL \"Yes\", IDOK, \"Button\", BS_DEFPUSHBUTTON, 242, 160, 50, 14";

TEST(DialogTemplate, ReadsTheStatementsOfTheScript) {
  DialogTemplate dialog;
  std::string error;
  // Covers hexadecimal beside decimal numbers, a style joined from a number and a name, doubled
  // quotes inside a string, and NOT.
  ASSERT_TRUE(ParseDialogTemplate(
      "// comment\n7 DIALOGEX 0x10, 2, 100, 0x40\nSTYLE 0x80000000 | WS_CAPTION\n"
      "EXSTYLE WS_EX_STATICEDGE\nCAPTION \"Say \"\"hi\"\"\"\nFONT 9, \"Tahoma\"\nBEGIN\n"
      "  CONTROL \"OK\", IDOK, \"Button\", BS_DEFPUSHBUTTON | NOT WS_VISIBLE, 1, 2, 3, 4\n"
      "  CONTROL \"\", 0x3E9, \"Static\", 0, 32767, 0, 0, 0\nEND\n",
      &dialog, &error))
      << error;
  EXPECT_EQ(16, dialog.x);
  EXPECT_EQ(0x40, dialog.cy);
  EXPECT_EQ(WS_POPUP | WS_CAPTION, dialog.style);
  EXPECT_EQ(static_cast<DWORD>(WS_EX_STATICEDGE), dialog.exStyle);
  EXPECT_EQ("Say \"hi\"", dialog.caption);
  EXPECT_EQ(9, dialog.pointSize);
  EXPECT_EQ("Tahoma", dialog.faceName);
  ASSERT_EQ(2u, dialog.items.size());
  EXPECT_EQ(IDOK, dialog.items[0].id);
  // A control starts with WS_CHILD | WS_VISIBLE. NOT takes WS_VISIBLE away here, while the second
  // item, whose style is 0, keeps both.
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | BS_DEFPUSHBUTTON), dialog.items[0].style);
  EXPECT_EQ(4, dialog.items[0].cy);
  EXPECT_EQ(1001, dialog.items[1].id);
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE), dialog.items[1].style);
  EXPECT_EQ(32767, dialog.items[1].x);
}

TEST(DialogTemplate, RefusesNumbersBeyondTheirFieldAndNamesTheLine) {
  struct Case {
    std::string script;
    bool parses;
  };
  // Each limit is tried on both sides where it matters: 65535 for the dialog's id, 32767 for
  // coordinates and sizes, 0xFFFFFFFF for a control's style. One more, such as 0x100000000, must
  // fail rather than wrap to 0. Control ids and point sizes are tried just above their limits.
  const Case cases[] = {
      {Script(kHeader, kControl), true},
      {Script("65535 DIALOGEX 32767, 32767, 32767, 32767", kControl), true},
      {Script("65536 DIALOGEX 0, 0, 354, 175", kControl), false},
      {Script("139 DIALOGEX 0, 0, 32768, 175", kControl), false},
      {Script("139 DIALOGEX 0, 0, 354, 4294967295", kControl), false},   // was -1
      {Script("139 DIALOGEX 0, 0, 354, 99999999999", kControl), false},  // was -1 too
      {Script(kHeader, "CONTROL \"\", 1, \"Static\", 0, 0, 0, 0x8000, 10"), false},
      {Script(kHeader, "CONTROL \"\", 1, \"Static\", 0xFFFFFFFF, 0, 0, 10, 10"), true},
      {Script(kHeader, "CONTROL \"\", 1, \"Static\", 0x100000000, 0, 0, 10, 10"), false},
      {Script(kHeader, "CONTROL \"\", 0x100000000, \"Static\", 0, 0, 0, 10, 10"), false},
      {std::string(kHeader) + "\nFONT 65536, \"MS Shell Dlg\"\nBEGIN\nEND\n", false},
  };
  for (const Case& c : cases) {
    DialogTemplate dialog;
    std::string error;
    EXPECT_EQ(c.parses, ParseDialogTemplate(c.script, &dialog, &error)) << c.script;
    if (!c.parses) {
      // Position 0 means that the message begins with the line reference, not merely that it
      // contains one.
      EXPECT_EQ(0u, error.find("line ")) << error;
    }
  }
}

}  // namespace
