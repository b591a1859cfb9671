// ConfigFileIo.h: reading and replacing a whole configuration file through the platform's file
// calls. A replacement is written into a temporary file beside the target, every write's result
// and the size that reached the file are checked, and only then is it renamed into place, so
// the target holds the old text or the whole new one, never a part (a full disk, a launcher
// killed half way, a platform whose profile functions cache and write later).
#pragma once

#include <string>

// The file's bytes, when it exists, can be read and holds at most maxBytes; false otherwise
// (text is then empty).
bool ReadConfigFile(const char* path, size_t maxBytes, std::string& text);

// Writes text as the whole content of temporaryPath, checks it, flushes it and renames it over
// path. On any failure the temporary file is deleted, path is left as it was, and the result is
// false.
bool ReplaceConfigFile(const char* path, const char* temporaryPath, const std::string& text);
