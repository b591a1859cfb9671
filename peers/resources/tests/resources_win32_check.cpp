// The resources as a Windows program sees them: TEXT 5002 and BITMAP 5000 of the resource
// library compiled by windres, read back through the system's resource functions, and dialog
// template 139 (compiled into this program) made into a real dialog by the system.
//
//   resources_win32_check <ZRTLauncherRes.dll> <ZRTLauncherRes.txt> <splash.bmp>
//
// Prints one line per failed check; exit code 0 when every one passes.
#include "tests/support/test_helpers.h"
#include "win32.h"

#include <cstdio>
#include <string>

namespace {

int g_failures = 0;

// A failed check is only counted and printed, so the run goes on; callers return by themselves
// where later steps need the handle that was checked. The error number is whatever the thread's
// last error holds, so it tells something only when a system call has just failed.
void Check(bool passed, const char* what) {
  if (passed) return;
  std::printf("FAIL %s (error %lu)\n", what, GetLastError());
  ++g_failures;
}

// The resource's bytes through FindResourceA, SizeofResource, LoadResource, LockResource.
std::string ResourceBytes(HMODULE module, int id, LPCSTR type) {
  // The type is either a name such as "TEXT" or a small number wrapped by MAKEINTRESOURCEA. A
  // missing resource gives an empty string, the same as an empty one.
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!resource) return std::string();
  // The locked bytes belong to the module, so they are copied into a string that stays valid after
  // the module is freed.
  const void* data = LockResource(LoadResource(module, resource));
  return data ? std::string(static_cast<const char*>(data), SizeofResource(module, resource))
              : std::string();
}

// Owns one reference to the loaded module. Copying is deleted because two destructors would
// release that one reference twice.
class Library {
 public:
  explicit Library(const char* path) : module_(LoadLibraryA(path)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

void CheckLibrary(const char* libraryPath, const char* textsPath, const char* bitmapPath) {
  Library library(libraryPath);
  Check(library.get() != nullptr, "LoadLibraryA of the resource library");
  if (!library.get()) return;

  const std::string texts = FileBytes(textsPath);
  // Needed besides the comparison below: an unread file and a missing resource would both be empty
  // and compare equal.
  Check(!texts.empty(), "reading the texts file");
  Check(ResourceBytes(library.get(), 5002, "TEXT") == texts,
        "TEXT 5002 holds the texts file's bytes");

  // A BITMAP statement stores the file without its 14-byte BITMAPFILEHEADER.
  const std::string bitmapFile = FileBytes(bitmapPath);
  Check(bitmapFile.size() > 14 && bitmapFile.compare(0, 2, "BM") == 0, "reading the bitmap file");
  // The size is tested again because a failed Check does not stop the function, and substr(14)
  // throws on a string shorter than 14 bytes. Type 2 is RT_BITMAP.
  Check(bitmapFile.size() > 14 &&
            ResourceBytes(library.get(), 5000, MAKEINTRESOURCEA(2)) == bitmapFile.substr(14),
        "RT_BITMAP 5000 holds the bitmap file after its file header");

  HBITMAP bitmap = LoadBitmapA(library.get(), MAKEINTRESOURCEA(5000));
  Check(bitmap != nullptr, "LoadBitmapA 5000");
  if (!bitmap) return;
  BITMAP info = {};
  Check(GetObjectA(bitmap, sizeof info, &info) == sizeof info, "GetObjectA of the bitmap");
  const BITMAPINFOHEADER* header =
      reinterpret_cast<const BITMAPINFOHEADER*>(bitmapFile.data() + 14);
  // The comparison is signed, and a top-down bitmap has a negative biHeight, so the file has to be
  // stored bottom-up.
  Check(info.bmWidth == header->biWidth && info.bmHeight == header->biHeight,
        "the loaded bitmap has the file's size");
  DeleteObject(bitmap);
}

INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string ItemText(HWND dialog, int id) {
  // Stays empty when the control is missing; text beyond 255 characters is cut.
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::string ItemClass(HWND dialog, int id) {
  char name[64] = "";
  GetClassNameA(GetDlgItem(dialog, id), name, sizeof name);
  return name;
}

// Template 139 as the system reads it: an extended template whose dialog has the script's
// caption and controls.
void CheckDialogTemplate() {
  HMODULE self = GetModuleHandleA(nullptr);
  const std::string bytes = ResourceBytes(self, 139, MAKEINTRESOURCEA(5));
  // Where char is signed, 0xFF would read as -1 and never equal 0xFF without this cast.
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The size test comes first so that the indexing stays in range. The WORDs are little-endian: 01
  // 00 is 1, FF FF is 0xFFFF.
  Check(bytes.size() > 26 && byte(0) == 1 && byte(1) == 0 && byte(2) == 0xFF && byte(3) == 0xFF,
        "RT_DIALOG 139 is an extended template (dlgVer 1, signature 0xFFFF)");

  // A modeless dialog: its controls exist when the call returns, so no message loop is needed, and
  // DestroyWindow ends it.
  HWND dialog = CreateDialogParamA(self, MAKEINTRESOURCEA(139), nullptr, NoDialogProc, 0);
  Check(dialog != nullptr, "CreateDialogParamA of template 139");
  if (!dialog) return;
  char caption[64] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  Check(std::string(caption) == "STR_ZRT_TITLE", "the dialog's caption");
  struct Item {
    int id;
    const char* text;
    const char* className;
  };
  const Item items[] = {{IDCANCEL, "STR_NO", "Button"},
                        {IDOK, "STR_YES", "Button"},
                        {1001, "", "Edit"},
                        {1002, "STR_DONT_DISPLAY", "Button"},
                        {1004, "STR_ASK_LAUNCH_GAME_ANYWAY", "Static"}};
  for (const Item& item : items) {
    const std::string what = "control " + std::to_string(item.id);
    // Existence is checked separately because a missing control also reads as empty text, which is
    // just what 1001 expects.
    Check(GetDlgItem(dialog, item.id) != nullptr, (what + " exists").c_str());
    Check(ItemText(dialog, item.id) == item.text, (what + " has its text").c_str());
    // Window class names ignore case, so "BUTTON" would match "Button".
    Check(lstrcmpiA(ItemClass(dialog, item.id).c_str(), item.className) == 0,
          (what + " has its class").c_str());
  }
  Check((GetWindowLongA(GetDlgItem(dialog, 1001), GWL_STYLE) & ES_READONLY) != 0,
        "the problem list is read-only");
  DestroyWindow(dialog);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: resources_win32_check <ZRTLauncherRes.dll> <texts> <bitmap>\n");
    return 2;
  }
  CheckLibrary(argv[1], argv[2], argv[3]);
  // Runs even when the library failed to load, since it reads only this program's own template.
  CheckDialogTemplate();
  std::printf("%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
