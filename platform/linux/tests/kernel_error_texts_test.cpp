// FormatMessageA's system texts: Windows' English wording with its CR LF, unknown codes,
// inserts, languages and a buffer that is too small or missing.
#include <cstdarg>
#include <string>

#include "conformance.h"

namespace {

// SystemErrorText's call: FROM_SYSTEM | IGNORE_INSERTS into a buffer that holds a fallback.
struct Formatted {
  // The length without the closing zero, or 0 when the call failed.
  DWORD result;
  DWORD error;
  std::string text;
};

// The buffer starts with a fallback text, so a call that fails must leave "Unknown Error" in it.
// The size goes through unchecked and must not exceed the 512 bytes here.
Formatted Format(DWORD flags, DWORD code, DWORD language, DWORD size, va_list* arguments) {
  char buffer[512] = "Unknown Error";
  SetLastError(0);
  const DWORD result = FormatMessageA(flags, nullptr, code, language, buffer, size, arguments);
  // Braces evaluate from left to right, so the last error is read before the string is built and
  // could disturb it.
  return {result, GetLastError(), buffer};
}

// Passes its variable arguments on as a va_list, the form FormatMessageA expects without the
// argument-array flag. Without IGNORE_INSERTS, %1 and %2 are filled from them in order.
Formatted FormatWithInserts(DWORD code, ...) {
  va_list arguments;
  va_start(arguments, code);
  Formatted f = Format(FORMAT_MESSAGE_FROM_SYSTEM, code, 0, 511, &arguments);
  va_end(arguments);
  return f;
}

// The system's text, as Windows words it or as Wine does.
std::string Text(const char* windows, const char* wine) {
  return ZRT_ON_WINE("Wine words the system texts in its own way") ? wine : windows;
}

// With IGNORE_INSERTS the text keeps its %1 as written, which the row for code 193 shows.
TEST(ErrorTexts, SystemTextsAreWindowsWordsEndingInCrLf) {
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  const std::string file = Text("The system cannot find the file specified.\r\n",
                                "File not found.\r\n");
  const bool translated = ZRT_ON_WINE("Wine carries translations of the system texts");
  // The two rows sized from file test the limit. The Windows text for code 2 has 44 characters
  // with its CR LF, so a size of 45 succeeds and 44 fails.
  struct Case {
    DWORD code;
    DWORD language;
    DWORD size;
    DWORD error;
    std::string text;  // the buffer after the call; on success the result is its length
  } cases[] = {
      {2, english, 511, 0, file},
      {2, GetSystemDefaultLangID(), 511, 0, file},
      {2, LANG_NEUTRAL, 511, 0, file},
      {5, english, 511, 0, Text("Access is denied.\r\n", "Access denied.\r\n")},
      {32, english, 511, 0,
       Text("The process cannot access the file because it is being used by another process.\r\n",
            "Sharing violation.\r\n")},
      {193, english, 511, 0,
       Text("%1 is not a valid Win32 application.\r\n", "Bad EXE format for %1.\r\n")},
      // Fits exactly with its zero; one byte less fails and leaves the buffer alone.
      {2, english, static_cast<DWORD>(file.size() + 1), 0, file},
      {2, english, static_cast<DWORD>(file.size()), ERROR_INSUFFICIENT_BUFFER, "Unknown Error"},
      {0x20001234, english, 511, ERROR_MR_MID_NOT_FOUND, "Unknown Error"},
      {2, MAKELANGID(0x07, 0x01), 511, translated ? 0 : ERROR_RESOURCE_LANG_NOT_FOUND,
       translated ? "Datei nicht gefunden.\r\n" : "Unknown Error"},
  };
  for (const Case& c : cases) {
    const Formatted f = Format(flags, c.code, c.language, c.size, nullptr);
    // On success the result must equal the text's length, 44 for code 2 in the Windows wording; on
    // failure it is 0.
    EXPECT_EQ(f.result, c.error ? 0u : c.text.size()) << c.code << " size " << c.size;
    EXPECT_EQ(f.error, c.error) << c.code << " size " << c.size;
    EXPECT_EQ(f.text, c.text) << c.code << " size " << c.size;
  }
  // 0x0409 is US English, so the row that asks for the default language expects the same text as
  // the one that names English.
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
}

// Without a buffer, and without the flag that asks the call to allocate one, the text has nowhere
// to go. The call must report that as too little room.
TEST(ErrorTexts, NoBufferHoldsNoText) {
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, nullptr, 0, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(ErrorTexts, InsertsComeFromTheArgumentsOrFail) {
  const Formatted filled = FormatWithInserts(193, "ZRT.exe");
  EXPECT_EQ(filled.text, Text("ZRT.exe is not a valid Win32 application.\r\n",
                              "Bad EXE format for ZRT.exe.\r\n"));
  // The length counts the text after the insert is filled in, not the template with its %1.
  EXPECT_EQ(filled.result, filled.text.size());
  // This text takes two inserts. The "0x" in front of the number belongs to the text itself, so
  // the argument is just "4F".
  const Formatted two = FormatWithInserts(ERROR_MR_MID_NOT_FOUND, "4F", "System");
  EXPECT_EQ(two.text, Text("The system cannot find message text for message number 0x4F in the "
                           "message file for System.\r\n",
                           "Message 0x4F not found in file System.\r\n"));

  // Neither arguments nor IGNORE_INSERTS: a text with %1 cannot be completed, so the call fails,
  // while code 5 below has no insert and still works.
  const Formatted none = Format(FORMAT_MESSAGE_FROM_SYSTEM, 193, 0, 511, nullptr);
  EXPECT_EQ(none.result, 0u) << "no arguments to fill %1 from";
  EXPECT_EQ(none.error, ERROR_INVALID_PARAMETER);
  const Formatted plain = Format(FORMAT_MESSAGE_FROM_SYSTEM, 5, 0, 511, nullptr);
  EXPECT_EQ(plain.text, Text("Access is denied.\r\n", "Access denied.\r\n"))
      << "a text without inserts needs none";
}

// A code added to the layer needs a line in this list to be checked here.
TEST(ErrorTexts, EveryCodeTheLayerSetsHasAText) {
  const DWORD codes[] = {
      ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
      ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
      ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_FORMAT, ERROR_OUTOFMEMORY, ERROR_NO_MORE_FILES,
      ERROR_BAD_LENGTH, ERROR_SHARING_VIOLATION, ERROR_HANDLE_EOF, ERROR_FILE_EXISTS,
      ERROR_INVALID_PARAMETER, ERROR_BROKEN_PIPE, ERROR_DISK_FULL, ERROR_INSUFFICIENT_BUFFER,
      ERROR_INVALID_NAME, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_DIR_NOT_EMPTY,
      ERROR_ALREADY_EXISTS, ERROR_BAD_EXE_FORMAT, ERROR_FILENAME_EXCED_RANGE,
      ERROR_MR_MID_NOT_FOUND, ERROR_INVALID_WINDOW_HANDLE, ERROR_RESOURCE_DATA_NOT_FOUND,
      ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
      ERROR_RESOURCE_LANG_NOT_FOUND, 267 /* ERROR_DIRECTORY */, 288 /* ERROR_NOT_OWNER */,
      ERROR_PARTIAL_COPY, ERROR_NOACCESS};
  for (DWORD code : codes) {
    const Formatted f =
        Format(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, code, 0, 511, nullptr);
    // More than the CR LF alone, so an empty message does not pass.
    EXPECT_GT(f.result, 2u) << code;
    // After a failed call the text is the fallback "Unknown Error", which ends in "or", so this
    // check fails as well and names the code.
    EXPECT_EQ(f.text.substr(f.text.size() - 2), "\r\n") << code;
  }
}

}  // namespace
