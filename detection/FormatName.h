// FormatName.h: the D3DFORMAT enumerator name of a format code.
#pragma once

#include <cstdint>
#include <string>

// The name of the Direct3D 9 format with that code ("D3DFMT_DXT1" for 827611204), or "Unknown"
// for a code that is not one of the formats the launcher knows.
std::string FormatName(uint32_t code);
