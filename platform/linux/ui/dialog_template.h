// Dialog templates: RT_DIALOG resources written as a resource script's DIALOGEX statement.
//
//   139 DIALOGEX 0, 0, 354, 175
//   STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
//   EXSTYLE 0
//   CAPTION "Title"
//   FONT 8, "MS Shell Dlg"
//   BEGIN
//       CONTROL "Text", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 242, 160, 50, 14
//   END
//
// Numbers are decimal or 0x hexadecimal and must fit the field of a compiled template: the
// template's id and the point size at most 65535, positions and sizes at most 32767, styles
// and control ids 32 bits; a larger number is refused, never wrapped. Styles are "|"-joined
// names or numbers, "NOT name" removes one. Every CONTROL has WS_CHILD and WS_VISIBLE as in a resource script. Strings
// double a quote to hold one. Lines starting with "//" are comments.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

namespace zrt::ui {

struct DialogItem {
  std::string text;
  int id = 0;
  std::string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string caption;
  int pointSize = 8;
  std::string faceName = "MS Shell Dlg";
  std::vector<DialogItem> items;
};

// False, with the reason and line in *error, when the script does not parse.
bool ParseDialogTemplate(const std::string& script, DialogTemplate* dialog, std::string* error);

// The template resource of that id, found with the framework's resource search.
bool LoadDialogTemplate(UINT id, DialogTemplate* dialog, std::string* error);

}  // namespace zrt::ui
