// The message keys that the launcher looks up, with the arguments each caller passes.
//
// This is the one list that the launcher's callers follow and that the text-table checker
// (tools/textcheck) holds every TEXT resource to: a complete resource library defines each key,
// and each text's conversions take exactly these arguments, in this order.
#pragma once

#include <cstddef>
#include <cstring>

#include "text/text_format.h"

struct MessageArguments {
  unsigned count;
  ArgType types[1];
};

inline constexpr MessageArguments kNoArguments{0, {}};
inline constexpr MessageArguments kOneText{1, {ArgType::Text}};
inline constexpr MessageArguments kOneInteger{1, {ArgType::Integer}};
inline constexpr MessageArguments kOneReal{1, {ArgType::Real}};

struct MessageKey {
  const char* key;
  MessageArguments arguments;
  const char* argumentMeaning;  // what the caller passes, for the checker's reports
};

inline constexpr MessageKey kMessageKeys[] = {
    {"STR_CANNOT_LAUNCH_GAME", kOneText, "the system's text for the failure"},
    {"STR_DETECT_ERROR", kOneText, "the detection failure's description"},
    {"STR_DETECT_KEY_MISSING", kOneText, "the missing detection key"},
    {"STR_UNSUPPORTED_VIDEOCARD_EMULATION", kOneText, "the adapter's description"},
    {"STR_UNSUPPORTED_VIDEO_FEATURE", kOneText, "the missing feature or format"},
    {"STR_UNSUPPORTED_PSHADER_VERSION", kOneInteger, "the pixel shader version's low 16 bits"},
    {"STR_UNSUPPORTED_VSHADER_VERSION", kOneInteger, "the vertex shader version's low 16 bits"},
    {"STR_UNSUPPORTED_CPU_TYPE", kOneText, "the processor's model name"},
    {"STR_UNSUPPORTED_CPU_SPEED", kOneInteger, "the processor frequency in MHz"},
    {"STR_UNSUPPORTED_OS", kOneText, "the operating system's name"},
    {"STR_UNSUPPORTED_MEMORY", kOneInteger, "the physical memory in whole MiB"},
    {"STR_UNSUPPORTED_DX_VERSION", kOneReal, "the DirectX version number"},
    {"STR_UNSUPPORTED_VIDEOCARD", kOneText, "the adapter's description"},
    {"STR_DONT_DISPLAY_MSG", kOneText, "the hardware configuration file's name"},
    {"STR_CANNOT_USE_FOLDER", kOneText, "the system's text for the failure"},
    {"STR_SHARED_OBJECTS_FAILED", kOneText, "the system's text for the failure"},

    {"STR_ZRT_TITLE", kNoArguments, nullptr},
    {"STR_ALREADY_RUNNING", kNoArguments, nullptr},
    {"STR_GAME_ALREADY_RUNNING", kNoArguments, nullptr},
    {"STR_HARDWARE_DETECT_INIT_FAILED", kNoArguments, nullptr},
    {"STR_ASK_LAUNCH_GAME_ANYWAY", kNoArguments, nullptr},
    {"STR_CANNOT_LAUNCH_TIMEOUT", kNoArguments, nullptr},
    {"STR_GAME_KILLED", kNoArguments, nullptr},
    {"STR_GAME_CRASHED", kNoArguments, nullptr},
    {"STR_GAME_TIMEOUT", kNoArguments, nullptr},
    {"STR_CONTACT_SUPPORT", kNoArguments, nullptr},
    {"ZRT_ERROR_ALREADY_RUNNING", kNoArguments, nullptr},
    {"ZRT_ERROR_NO_LAUNCHER", kNoArguments, nullptr},
    {"ZRT_ERROR_BF_NOT_FOUND", kNoArguments, nullptr},
    {"ZRT_ERROR_PC_BF_NOT_FOUND", kNoArguments, nullptr},
    {"ZRT_ERROR_PC_BF_READ_FAILED", kNoArguments, nullptr},
    {"ZRT_ERROR_PC_BF_INVALID_DATA", kNoArguments, nullptr},
    {"ZRT_ERROR_SOUND_BF_NOT_FOUND", kNoArguments, nullptr},
    {"ZRT_ERROR_LOCAL_SOUND_BF_NOT_FOUND", kNoArguments, nullptr},
    {"ZRT_ERROR_ENGINE_INIT_FAILED", kNoArguments, nullptr},
    {"ZRT_ERROR_NO_DISPLAY_MODE", kNoArguments, nullptr},
    {"ZRT_ERROR_RESOURCE_CREATION_FAILED", kNoArguments, nullptr},
    {"STR_NO_HAL_DETECTED", kNoArguments, nullptr},
    {"STR_UNSUPPORTED_DX_NOT_INSTALLED", kNoArguments, nullptr},
    {"STR_UNSUPPORTED_RESOLUTIONS", kNoArguments, nullptr},
    {"STR_UNSUPPORTED_WARNING1", kNoArguments, nullptr},
    {"STR_UNSUPPORTED_WARNING2", kNoArguments, nullptr},
    {"STR_YES", kNoArguments, nullptr},
    {"STR_NO", kNoArguments, nullptr},
    {"STR_DONT_DISPLAY", kNoArguments, nullptr},
};

// The entry for a key, or null when the launcher does not look the key up.
inline const MessageKey* FindMessageKey(const char* key, size_t length) {
  for (const MessageKey& entry : kMessageKeys)
    if (std::strlen(entry.key) == length && std::memcmp(entry.key, key, length) == 0)
      return &entry;
  return nullptr;
}
