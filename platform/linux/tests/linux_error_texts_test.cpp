// The layer's own error text: a refused namespace folder is named with its reason, and no
// insert in its name is expanded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

#include "../kernel/named_objects.h"
#include "win32.h"

namespace {

struct Formatted {
  DWORD result;
  DWORD error;
  std::string text;
};

Formatted Format(DWORD flags, DWORD code, DWORD size) {
  char buffer[512] = "Unknown Error";
  SetLastError(0);
  const DWORD result = FormatMessageA(flags, nullptr, code, 0, buffer, size, nullptr);
  return {result, GetLastError(), buffer};
}

TEST(ErrorTexts, ARefusedNamespaceFolderIsNamedWithItsReasonAndNoInsertIsExpanded) {
  // A plain file where the folder should be, with a name that looks like an insert.
  char pattern[] = "/tmp/zrt-error-texts-%1-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("ZRT_OBJECTS_DIR", pattern, 1);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "refused"), nullptr);
  EXPECT_EQ(GetLastError(), zrt::kErrorObjectFolderRefused);
  unsetenv("ZRT_OBJECTS_DIR");
  unlink(pattern);

  const std::string expected = std::string("The folder for named objects \"") + pattern +
                               "\" cannot be used: it is not a folder.\r\n";
  for (DWORD flags : {FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                      FORMAT_MESSAGE_FROM_SYSTEM}) {
    const Formatted f = Format(flags, zrt::kErrorObjectFolderRefused, 511);
    EXPECT_EQ(f.text, expected) << flags;
    EXPECT_EQ(f.result, expected.size()) << flags;
  }
  const Formatted small = Format(FORMAT_MESSAGE_FROM_SYSTEM, zrt::kErrorObjectFolderRefused,
                                 static_cast<DWORD>(expected.size()));
  EXPECT_EQ(small.error, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small.text, "Unknown Error");
  EXPECT_NE(zrt::kErrorObjectFolderRefused & 0x20000000ul, 0u) << "never a system code";
}

}  // namespace
