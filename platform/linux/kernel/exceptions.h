// Structured exceptions over POSIX signals: the unhandled-exception filter, RaiseException and
// the layer's own ZrtTryExcept guard.
#pragma once

#include "win32.h"

// The stand-in for  __try { procedure(context); } __except (EXCEPTION_EXECUTE_HANDLER) { }
// which GCC does not offer: runs the procedure; a processor fault or RaiseException on this
// thread while it runs abandons it (no destructors run in the abandoned frames) and comes back
// here. TRUE when the procedure returned, FALSE (with *exceptionCode, when given) when it was
// abandoned. Guards nest and take precedence over the unhandled-exception filter; usable
// inside a filter.
BOOL ZrtTryExcept(void (*procedure)(void* context), void* context, DWORD* exceptionCode);

namespace zrt {

// Gives the calling thread its own alternate signal stack, so that a stack overflow on it
// still reaches the filter; released when the thread ends. SetUnhandledExceptionFilter does
// this for the thread that installs a filter; every thread the layer starts calls it before
// its procedure runs. Idempotent; keeps an alternate stack that someone else set up.
void PrepareThreadForExceptions();

// True while the calling thread runs the unhandled-exception filter. The filter may have
// interrupted its thread anywhere, inside the C library's allocator or holding any lock, so
// the calls it makes (the crash report's files, local time, module snapshots) take a path
// that needs neither the heap nor a lock, with what was prepared before.
bool InUnhandledExceptionFilter();

// Learns, before any crash, the local-time offsets a filter's GetLocalTime uses (clock.cpp).
void PrepareLocalTimeForFilters();

}  // namespace zrt
