// FormatMessageA with FORMAT_MESSAGE_FROM_SYSTEM: the English system texts of the Win32 error
// codes, worded as Windows words them, each ending in CR LF as the system's texts do.
#include <cstring>
#include <string>

#include "named_objects.h"
#include "win32.h"

namespace {

struct SystemText {
  DWORD code;
  const char* text;
};

const SystemText kSystemTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {24, "The program issued a command but the command length is incorrect."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {203, "The system could not find the environment option that was entered."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application "
          "request."},
    {998, "Invalid access to memory location."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1155, "No application is associated with the specified file for this operation."},
    {1157, "One of the library files needed to run this application cannot be found."},
    {1168, "Element not found."},
    {1400, "Invalid window handle."},
    {1404, "Invalid hook handle."},
    {1413, "Invalid index."},
    {1426, "Invalid hook procedure type."},
    {1427, "Invalid hook procedure."},
    {1428, "Cannot set nonlocal hook without a module handle."},
    {1460, "This operation returned because the timeout period expired."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {1815, "The specified resource language ID cannot be found in the image file."},
};

const char* SystemTextOf(DWORD code) {
  for (const SystemText& entry : kSystemTexts)
    if (entry.code == code) return entry.text;
  return nullptr;
}

// The layer's own errors, which the system has no text for: composed from what failed, so
// that the text says which folder and why. Never holds inserts.
bool LayerText(DWORD code, std::string& text) {
  if (code != zrt::kErrorObjectFolderRefused) return false;
  text = zrt::ObjectFolderRefusal();
  if (text.empty()) text = "The folder for named objects cannot be used.";
  return true;
}

// The texts are English: the neutral language, the user's and system's defaults and every
// English sublanguage find them.
bool LanguageAvailable(DWORD languageId) {
  const DWORD primary = languageId & 0x3FF;
  return languageId == 0 || primary == LANG_ENGLISH || languageId == 0x400 ||
         languageId == 0x800;
}

// Replaces the inserts %1 to %99 with the string arguments; false when the text has an insert
// and there are no arguments, which Windows would read from nowhere.
bool ExpandInserts(const char* text, va_list* arguments, std::string& out) {
  for (const char* p = text; *p; ++p) {
    if (p[0] != '%' || p[1] < '1' || p[1] > '9') {
      out += *p;
      continue;
    }
    if (!arguments) return false;
    int index = p[1] - '0';
    ++p;
    if (p[1] >= '0' && p[1] <= '9') index = index * 10 + (*++p - '0');
    va_list walk;
    va_copy(walk, *arguments);
    const char* insert = nullptr;
    for (int i = 0; i < index; ++i) insert = va_arg(walk, const char*);
    va_end(walk);
    out += insert ? insert : "(null)";
  }
  return true;
}

}  // namespace

// FROM_SYSTEM only. A text that does not fit the buffer with its terminating zero makes the
// call fail with ERROR_INSUFFICIENT_BUFFER and leaves the buffer as it was; a null buffer holds
// nothing, whatever size is given.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments) {
  const DWORD unsupported = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING |
                            FORMAT_MESSAGE_FROM_HMODULE;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & unsupported)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string message;
  const bool composed = LayerText(messageId, message);
  const char* text = composed ? message.c_str() : SystemTextOf(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  if (!LanguageAvailable(languageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  if (!composed && (flags & FORMAT_MESSAGE_IGNORE_INSERTS))
    message = text;
  else if (!composed && !ExpandInserts(text, arguments, message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  message += "\r\n";
  if (!buffer || message.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, message.c_str(), message.size() + 1);
  return static_cast<DWORD>(message.size());
}

LANGID GetSystemDefaultLangID() { return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); }
