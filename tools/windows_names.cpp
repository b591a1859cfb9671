/*
 * Translates the symbolic names of a resource script into 32-bit numbers through one hash table.
 * LookUpWindowsName searches the table that Names() builds on its first call and keeps until the
 * program ends. The values come from the macros of win32_user.h, through NAMED, or from literals
 * written here. Matching is exact and case-sensitive, and an unknown name is reported by the
 * return value, so a caller can tell it from a name whose value is 0, such as ES_LEFT.
 */
#include "tools/windows_names.h"

#include <unordered_map>

#include "win32_user.h"  // the values of the names that the programs use too

namespace {

// A name that win32_user.h defines takes its value from there; the others are names that
// resource scripts may use but no program of ours does.
#define NAMED(name) {#name, name}

// The map works from name to value only: DS_LOCALEDIT, BS_LEFTTEXT and ES_PASSWORD all share
// 0x0020, so a number cannot be turned back into a name.
const std::unordered_map<std::string, uint32_t>& Names() {
  // NAMED spells the key with #name, which is taken before macro expansion, while the second use
  // expands to the number. Some entries are combinations: BS_CENTER 0x0300 is BS_LEFT | BS_RIGHT.
  // The low button types are plain numbers, not flags: BS_3STATE (5) | BS_AUTO3STATE (6) gives 7,
  // which is BS_GROUPBOX.
  static const std::unordered_map<std::string, uint32_t> names = {
      // Window styles.
      NAMED(WS_OVERLAPPED), NAMED(WS_POPUP), NAMED(WS_CHILD),
      {"WS_MINIMIZE", 0x20000000}, NAMED(WS_VISIBLE), NAMED(WS_DISABLED),
      NAMED(WS_CLIPSIBLINGS), NAMED(WS_CLIPCHILDREN),
      {"WS_MAXIMIZE", 0x01000000}, NAMED(WS_CAPTION), NAMED(WS_BORDER),
      NAMED(WS_DLGFRAME), NAMED(WS_VSCROLL), NAMED(WS_HSCROLL),
      NAMED(WS_SYSMENU), NAMED(WS_THICKFRAME), NAMED(WS_GROUP),
      NAMED(WS_TABSTOP), NAMED(WS_MINIMIZEBOX),
      NAMED(WS_MAXIMIZEBOX),
      // Extended window styles.
      NAMED(WS_EX_DLGMODALFRAME), NAMED(WS_EX_NOPARENTNOTIFY),
      {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_ACCEPTFILES", 0x00000010},
      NAMED(WS_EX_TRANSPARENT), {"WS_EX_TOOLWINDOW", 0x00000080},
      {"WS_EX_WINDOWEDGE", 0x00000100}, NAMED(WS_EX_CLIENTEDGE),
      {"WS_EX_CONTEXTHELP", 0x00000400}, NAMED(WS_EX_STATICEDGE),
      {"WS_EX_APPWINDOW", 0x00040000},
      // Dialog styles.
      {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004},
      NAMED(DS_FIXEDSYS), NAMED(DS_NOFAILCREATE), {"DS_LOCALEDIT", 0x0020},
      NAMED(DS_SETFONT), NAMED(DS_MODALFRAME), {"DS_NOIDLEMSG", 0x0100},
      {"DS_SETFOREGROUND", 0x0200}, {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800},
      {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x0048},
      // Button styles.
      NAMED(BS_PUSHBUTTON), NAMED(BS_DEFPUSHBUTTON), NAMED(BS_CHECKBOX),
      NAMED(BS_AUTOCHECKBOX), {"BS_RADIOBUTTON", 0x0004}, {"BS_3STATE", 0x0005},
      {"BS_AUTO3STATE", 0x0006}, {"BS_GROUPBOX", 0x0007}, {"BS_AUTORADIOBUTTON", 0x0009},
      {"BS_OWNERDRAW", 0x000B}, {"BS_LEFTTEXT", 0x0020}, {"BS_LEFT", 0x0100},
      {"BS_RIGHT", 0x0200}, {"BS_CENTER", 0x0300}, {"BS_TOP", 0x0400}, {"BS_BOTTOM", 0x0800},
      {"BS_VCENTER", 0x0C00}, {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000},
      {"BS_FLAT", 0x8000},
      // Edit control styles.
      NAMED(ES_LEFT), {"ES_CENTER", 0x0001}, {"ES_RIGHT", 0x0002},
      NAMED(ES_MULTILINE), {"ES_UPPERCASE", 0x0008}, {"ES_LOWERCASE", 0x0010},
      {"ES_PASSWORD", 0x0020}, NAMED(ES_AUTOVSCROLL), NAMED(ES_AUTOHSCROLL),
      NAMED(ES_NOHIDESEL), NAMED(ES_OEMCONVERT), NAMED(ES_READONLY),
      {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
      // Static control styles.
      NAMED(SS_LEFT), NAMED(SS_CENTER), NAMED(SS_RIGHT), {"SS_ICON", 0x0003},
      {"SS_BLACKRECT", 0x0004}, {"SS_GRAYRECT", 0x0005}, {"SS_WHITERECT", 0x0006},
      {"SS_BLACKFRAME", 0x0007}, {"SS_GRAYFRAME", 0x0008}, {"SS_WHITEFRAME", 0x0009},
      {"SS_SIMPLE", 0x000B}, NAMED(SS_LEFTNOWORDWRAP), {"SS_BITMAP", 0x000E},
      {"SS_ETCHEDHORZ", 0x0010}, {"SS_ETCHEDVERT", 0x0011}, {"SS_ETCHEDFRAME", 0x0012},
      {"SS_NOPREFIX", 0x0080}, NAMED(SS_NOTIFY), NAMED(SS_CENTERIMAGE),
      {"SS_RIGHTJUST", 0x0400}, {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000},
      {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
      // Dialog command ids.
      NAMED(IDOK), NAMED(IDCANCEL), NAMED(IDABORT), NAMED(IDRETRY), NAMED(IDIGNORE),
      NAMED(IDYES), NAMED(IDNO), {"IDCLOSE", 8}, {"IDHELP", 9},
  };
  return names;
}

}  // namespace

// Writes *value only when the name is found; after false the caller's variable still holds what it
// held before.
bool LookUpWindowsName(const std::string& name, uint32_t* value) {
  const auto found = Names().find(name);
  if (found == Names().end()) return false;
  *value = found->second;
  return true;
}
