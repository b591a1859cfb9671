// Resource scripts, the subset that the project's modules use, read as windres and Microsoft's
// rc read them and compiled to the bytes those compilers put in a module:
//
//   #include <windows.h>                    // the style, id and control names, built in
//   // a comment, /* or this */
//   139 DIALOGEX 0, 0, 354, 175[, helpID]
//   STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
//   EXSTYLE 0
//   CAPTION "Title"
//   FONT 8, "MS Shell Dlg"[, weight, italic, charset]
//   BEGIN
//       CONTROL "Text", IDOK, "Button", BS_DEFPUSHBUTTON | NOT WS_TABSTOP, 242, 160, 50, 14
//               [, exStyle[, helpID]]
//   END
//   5000 BITMAP "splash.bmp"                // stored without its 14-byte file header
//   5002 TEXT "texts.txt"                   // a type of the module's own: the file's bytes
//
// A dialog compiles to the extended template (DLGTEMPLATEEX, DLGITEMTEMPLATEEX) as windres writes
// it: texts and class names in UTF-16, class names upper-cased, items DWORD-aligned. A dialog
// without STYLE has WS_POPUP | WS_BORDER | WS_SYSMENU; CAPTION adds WS_CAPTION and FONT adds
// DS_SETFONT whatever the STYLE; every CONTROL has WS_CHILD | WS_VISIBLE unless NOT removes them.
// A number must fit its field: resource ids and font fields 16 bits (italic and charset 8),
// positions and sizes signed 16 bits, styles, control ids and help ids 32 bits. Texts are ASCII;
// a quote inside one is written "" (or \"), and \\ \n \r \t are escapes.
#pragma once

#include <string>
#include <vector>

#include "tools/whole_file.h"

struct CompiledResource {
  std::string typeName;  // a named type ("TEXT"), or empty for a numbered one
  unsigned typeId = 0;   // numbered type (2 = RT_BITMAP, 5 = RT_DIALOG) when typeName is empty
  unsigned id = 0;
  std::string bytes;
};

// Reads a file named by a script: the caller's file system, or a table in tests.
using ResourceFileReader = bool (*)(const std::string& path, std::string* bytes);

struct ResourceScriptOptions {
  // Folders searched, in order, for a file a script names by a relative path.
  std::vector<std::string> searchFolders;
  ResourceFileReader readFile = nullptr;  // null: read from the file system
};

// Compiles the script's text, named scriptName in messages. On failure returns false with
// "<scriptName>:<line>: <reason>" in *error.
bool CompileResourceScript(const std::string& script, const std::string& scriptName,
                           const ResourceScriptOptions& options,
                           std::vector<CompiledResource>* resources, std::string* error);
