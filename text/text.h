// The launcher's localised texts: what the rest of the launcher includes.
//
//   LoadTextTable()          once, first thing at start-up
//   LookupText(key, ...)     a text by key, formatted (lookup_text.h)
//   SystemErrorText(code)    the system's text of a Win32 error code
//   UnloadResourceLibrary()  once, at shutdown
//
// The keys and the arguments each takes are listed in message_keys.h.
#pragma once

#include "lookup_text.h"
#include "message_keys.h"
#include "system_error_text.h"
#include "text_loader.h"
