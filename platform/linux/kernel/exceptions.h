// Structured exceptions over POSIX signals: the unhandled-exception filter, RaiseException and
// the ZrtTryExcept guard (declared in win32.h).
#pragma once

namespace zrt {

// Gives the calling thread its own alternate signal stack, so that a stack overflow on it
// still reaches the filter; released when the thread ends. SetUnhandledExceptionFilter does
// this for the thread that installs a filter; every thread the layer starts calls it before
// its procedure runs. Idempotent; keeps an alternate stack that someone else set up.
void PrepareThreadForExceptions();

}  // namespace zrt
