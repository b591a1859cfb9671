// The launcher's localised texts: what the rest of the launcher includes.
//
//   LoadTextTable()          once, first thing at start-up
//   LookupText(key, ...)     a text by key, formatted (lookup_text.h)
//   SystemErrorText(code)    the system's text of a Win32 error code
//   UnloadResourceLibrary()  once, at shutdown
//
// The keys and the arguments each takes are listed in message_keys.h.
#pragma once

#include "text/lookup_text.h"
#include "text/message_keys.h"
#include "text/system_error_text.h"
#include "text/text_loader.h"
