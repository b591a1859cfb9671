// Dialog templates: the RT_DIALOG resources that CreateDialogIndirectParamA reads, as the
// resource compilers write them from a script's DIALOGEX statement.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

namespace zrt::ui {

struct DialogItem {
  std::string text;
  int id = 0;
  std::string className;
  const void* creationData = nullptr;  // a binary item's creation data (null: none), inside
                                        // the template's bytes
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string className;  // a binary template's window class; empty: the dialog class
  std::string caption;
  int pointSize = 8;
  int weight = FW_NORMAL;
  bool italic = false;
  std::string faceName = "MS Shell Dlg";
  std::vector<DialogItem> items;
};

// A compiled template as Microsoft documents it: DLGTEMPLATEEX (dlgVer 1, signature 0xFFFF)
// or the plain DLGTEMPLATE, each item DWORD-aligned from the template's start. Strings are
// UTF-16 and come out as the launcher's 8-bit text (Windows-1252, '?' for what it cannot
// hold); item classes are names or the predefined atoms 0x0080 to 0x0085 (Button, Edit,
// Static, ListBox, ScrollBar, ComboBox). A menu, which the layer has not, is skipped. False,
// with the reason and byte offset in *error, when the template does not fit in size bytes or
// is malformed; nothing is read outside [data, data + size).
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* dialog,
                        std::string* error);

}  // namespace zrt::ui
