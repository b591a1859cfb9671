// win32_kernel.h: the kernel's part of the Win32 subset (KERNEL32 on Windows;
// platform_kernel on Linux): everything without a window.
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include "win32_types.h"

// ---------------------------------------------------------------------------------------------
// Handles and errors.
//
// Every kernel object (mutex, event, thread, process, file) is reached through a HANDLE of the
// calling process; CloseHandle releases it, and an object lives while any handle to it is
// open. GetLastError is per thread; every call that documents failure sets it.

BOOL CloseHandle(HANDLE object);
DWORD GetLastError();
void SetLastError(DWORD error);

// ---------------------------------------------------------------------------------------------
// Named mutexes and events.
//
// Named objects are shared by the processes of one user: they live in a namespace folder under
// $XDG_RUNTIME_DIR (else a per-user folder under /tmp); ZRT_OBJECTS_DIR=<folder> names another
// one, as a separate session would. A name exists exactly while some process holds a handle to
// it; a process that dies, even by SIGKILL, releases its handles, so no stale name survives.
// Creation is atomic across processes: of two that create one name at once, exactly one sees a
// new object and the other opens it with ERROR_ALREADY_EXISTS. Creating an existing event opens
// it and keeps its state. Mutexes and events share one namespace (a name of the other kind
// fails with ERROR_INVALID_HANDLE); an unnamed object (null or empty name) belongs to the
// calling process alone. Names are case-sensitive; every byte but letters, digits, '_' and '-'
// is encoded in the object's file name, and a name whose encoded form passes the system's
// 255-byte file-name limit fails with ERROR_FILENAME_EXCED_RANGE. Opening a name that nobody
// holds fails with ERROR_FILE_NOT_FOUND. Only the creator of a new mutex gets the initial
// ownership; ReleaseMutex by a thread that does not own it fails with ERROR_NOT_OWNER.
// The namespace folder, whichever names it, must be a real folder of the user's own: one that
// others may enter is made private (0700); a symbolic link, another user's folder or one that
// cannot be made fails every named create and open with a layer error (bit 29 set, so no
// system code) whose FormatMessageA text names the folder and the reason.

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define SYNCHRONIZE 0x00100000ul
#define EVENT_MODIFY_STATE 0x0002ul
#define EVENT_ALL_ACCESS 0x001F0003ul

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---------------------------------------------------------------------------------------------
// Waits.
//
// On events, mutexes, threads and processes. Time-outs are in milliseconds (INFINITE waits for
// ever). WaitForMultipleObjects with waitAll FALSE reports WAIT_OBJECT_0 + i for the lowest
// signalled index i; waitAll TRUE is not offered (WAIT_FAILED, ERROR_INVALID_PARAMETER). A wait
// on a null, closed or unwaitable handle fails with WAIT_FAILED (ERROR_INVALID_HANDLE). A
// mutex whose owning thread ended without releasing it is taken with WAIT_ABANDONED + i. A
// waiting thread blocks in the kernel: waits never spin (a wait on a mutex held by another
// thread looks at its owner every 200 ms, since a dead owner signals nothing).

#define WAIT_OBJECT_0 0x00000000ul
#define WAIT_ABANDONED 0x00000080ul
#define WAIT_TIMEOUT 0x00000102ul
#define WAIT_FAILED 0xFFFFFFFFul
#define MAXIMUM_WAIT_OBJECTS 64

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds);

// ---------------------------------------------------------------------------------------------
// Critical sections: a recursive lock within one process.

struct CRITICAL_SECTION {
  void* impl;  // owned by the layer between Initialize and Delete
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---------------------------------------------------------------------------------------------
// Threads.
//
// _beginthreadex returns the thread's handle (0 on failure); the handle is signalled when the
// thread ends, and GetExitCodeThread gives STILL_ACTIVE until then, the procedure's result after.
// Thread ids are the system's thread ids. CREATE_SUSPENDED is not offered (0, errno EINVAL).

#define STILL_ACTIVE 259ul
#define CREATE_SUSPENDED 0x00000004ul

// CreateThread is the same start for a DWORD WINAPI procedure (CREATE_SUSPENDED:
// ERROR_INVALID_PARAMETER); closing the handle leaves the thread running.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();

// ---------------------------------------------------------------------------------------------
// Processes.
//
// CreateProcessA runs the application name relative to the current directory, with no search
// path; the child sees exactly the command line it was given (GetCommandLineA), the given
// current directory (else the parent's) and the parent's environment. Exit codes are 32 bits:
// a child that ends through ExitProcess delivers its whole code; TerminateProcess(h, code) makes
// GetExitCodeProcess give that code; a child killed by a signal gives the matching exception
// code (SIGSEGV and SIGBUS 0xC0000005, SIGILL 0xC000001D, SIGFPE 0xC0000094, SIGTRAP
// 0x80000003, SIGABRT 3, SIGINT/SIGTERM/SIGHUP 0xC000013A, a SIGKILL or other signal from
// outside 1); STILL_ACTIVE while it runs. Creation fails, as on Windows, when the program
// cannot be run: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (not executable),
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (no such current directory). Without an application
// name the command line's first word is the program. The child's main gets the command line's
// words as the Windows C run-time splits them. A process not started through CreateProcessA
// gets a command line built from its arguments, quoted the Windows way, the program first.
// TerminateProcess(GetCurrentProcess(), code) is async-signal-safe, for crash handlers; like
// ExitProcess it delivers the whole code, but it runs no clean-up. hThread of a new process is
// a second handle on the process (it ends with it).

#define STARTF_USESHOWWINDOW 0x00000001ul
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
[[noreturn]] void ExitProcess(UINT exitCode);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
LPSTR GetCommandLineA();

// Copies size bytes at baseAddress of the process into buffer, without faulting: the way to
// read memory that may not be mapped. Only the current process (GetCurrentProcess()) can be
// read; any other handle fails with ERROR_INVALID_HANDLE. A range that is not readable as a
// whole fails with ERROR_PARTIAL_COPY (299), *bytesRead (when given) holding the bytes copied
// before the gap, or with ERROR_NOACCESS (998) when not one byte could be read.
// Async-signal-safe (one system call), for crash handlers.
#define ERROR_PARTIAL_COPY 299ul
#define ERROR_NOACCESS 998ul
BOOL ReadProcessMemory(HANDLE process, LPCVOID baseAddress, LPVOID buffer, SIZE_T size,
                       SIZE_T* bytesRead);

// ---------------------------------------------------------------------------------------------
// Libraries and modules.
//
// LoadLibraryA looks in the executable's folder first, then the system's library folders, and
// never in the current directory, so that a library planted in a working folder is never
// loaded. A
// library is an ELF shared object under its Windows file name ("HwSurvey.dll"). A module that
// exports a resource directory (resource_directory.h) is registered for the framework's
// resource search (AfxFindResourceHandle) while it is loaded, as a resource-only DLL is by the
// framework on Windows. GetModuleHandleA(NULL) is the executable.
//
// The first file found in that order is the one taken: a file that is not a library of this
// machine gives ERROR_BAD_EXE_FORMAT, one that may not be read ERROR_ACCESS_DENIED, no file (or a
// missing library it depends on) ERROR_MOD_NOT_FOUND. A name with a folder in it is
// taken as it is. Loading a file that is already loaded gives its handle again and counts one
// more reference; FreeLibrary unloads it (and removes it from the resource search) with the
// last. GetProcAddress finds the module's own exports by name only (ELF has no ordinals), never
// those of its dependencies: ERROR_PROC_NOT_FOUND. GetModuleHandleA matches loaded modules'
// file names case-insensitively, ".dll" implied, and counts no reference. GetModuleFileNameA
// gives a path that fits with its zero, or cuts it to size - 1 characters, zero-terminated, and
// returns size with ERROR_INSUFFICIENT_BUFFER; for the executable it allocates nothing and
// takes no lock, so an exception filter may call it.

HMODULE LoadLibraryA(LPCSTR fileName);
// SetDllDirectoryA("") (or NULL) takes the current directory out of the search on Windows;
// the search here never has it, so both succeed and change nothing. Adding a folder to the
// search is not offered (ERROR_INVALID_PARAMETER).
BOOL SetDllDirectoryA(LPCSTR path);
// SetDefaultDllDirectories: the search (of a library and of the libraries it needs) is the
// executable's folder and the system's, which is the search here whatever the flags; any
// combination of these three succeeds, 0 or another flag fails (ERROR_INVALID_PARAMETER).
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
BOOL SetDefaultDllDirectories(DWORD directoryFlags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// ---------------------------------------------------------------------------------------------
// Resources.
//
// Names and types are integer ids (MAKEINTRESOURCEA) or strings. Bitmaps (RT_BITMAP) are
// stored as device-independent bitmaps without the file header, as on Windows. The data stays
// valid while the module is loaded; LoadResource and LockResource do no copying. A string
// "#123" names the integer id 123; type names match case-insensitively. Failures: a module
// without resources ERROR_RESOURCE_DATA_NOT_FOUND, no resource of the type
// ERROR_RESOURCE_TYPE_NOT_FOUND, none of the id ERROR_RESOURCE_NAME_NOT_FOUND; an HRSRC of
// another module ERROR_INVALID_HANDLE.

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);

// ---------------------------------------------------------------------------------------------
// Files.
//
// Sharing modes follow the Windows rules between all handles of the layer's processes, the
// caller's own included: an open fails with ERROR_SHARING_VIOLATION when another open handle
// does not share the access it asks for, or holds an access that it does not share itself.
// DeleteFileA fails the same way while a handle with data access and without FILE_SHARE_DELETE
// is open; a handle without data access (access 0) takes no part in sharing. The marks
// are advisory locks that go with the handle, also when its process is killed; programs that
// are not built on the layer do not see them. Truncation (CREATE_ALWAYS, TRUNCATE_EXISTING)
// happens only after the sharing check. CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS
// when the file was there (else 0); CREATE_NEW on an existing file gives ERROR_FILE_EXISTS; a
// missing file gives ERROR_FILE_NOT_FOUND, a missing folder on its way ERROR_PATH_NOT_FOUND; a
// folder cannot be opened (ERROR_ACCESS_DENIED). Only synchronous calls: an OVERLAPPED
// argument gives ERROR_INVALID_PARAMETER.

#define GENERIC_READ 0x80000000ul
#define GENERIC_WRITE 0x40000000ul
// FILE_APPEND_DATA without GENERIC_WRITE: every WriteFile goes to the file's end at that
// moment in one step (O_APPEND), so writers that share the file never overwrite each other.
#define FILE_APPEND_DATA 0x00000004ul
#define FILE_SHARE_READ 0x00000001ul
#define FILE_SHARE_WRITE 0x00000002ul
#define FILE_SHARE_DELETE 0x00000004ul
#define CREATE_NEW 1ul
#define CREATE_ALWAYS 2ul
#define OPEN_EXISTING 3ul
#define OPEN_ALWAYS 4ul
#define TRUNCATE_EXISTING 5ul
#define FILE_ATTRIBUTE_NORMAL 0x00000080ul
#define INVALID_FILE_SIZE 0xFFFFFFFFul

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES attributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
BOOL FlushFileBuffers(HANDLE file);

// The standard handles, on the process's descriptors 0, 1 and 2: always the same handle for
// each; ReadFile on a pipe or terminal returns what has arrived (0 bytes at the end of input).
// NULL when the process has no such descriptor.
#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))
HANDLE GetStdHandle(DWORD which);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL DeleteFileA(LPCSTR fileName);

// MoveFileExA renames a file (or folder) in one step, so that a reader of the new name sees the
// old file or the moved one, never neither. With MOVEFILE_REPLACE_EXISTING an existing file of
// the new name is replaced (a folder is not: ERROR_ACCESS_DENIED); without it an existing name
// gives ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH returns only once the move is on disk. Only
// moves within one file system: MOVEFILE_COPY_ALLOWED is accepted, but a move to another one
// fails with ERROR_NOT_SAME_DEVICE; other flags give ERROR_INVALID_PARAMETER. A missing or empty
// name gives ERROR_PATH_NOT_FOUND, a null new name ERROR_INVALID_PARAMETER. As DeleteFileA, it
// fails with ERROR_SHARING_VIOLATION while a handle with data access and without
// FILE_SHARE_DELETE is open on the file or on the one it would replace.
#define MOVEFILE_REPLACE_EXISTING 0x00000001ul
#define MOVEFILE_COPY_ALLOWED 0x00000002ul
#define MOVEFILE_WRITE_THROUGH 0x00000008ul
#define ERROR_NOT_SAME_DEVICE 17ul
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);

// Folders and names. GetTempPathA gives the first of TMP, TEMP and TMPDIR that is set, else
// "\tmp\", always ending in '\' (the length without the zero; when the buffer is too small, the
// size needed with it). CreateDirectoryA fails on a taken name with ERROR_ALREADY_EXISTS and on
// a missing folder on the way with ERROR_PATH_NOT_FOUND; RemoveDirectoryA removes an empty
// folder only (ERROR_DIR_NOT_EMPTY; a file: ERROR_DIRECTORY). GetFileAttributesA gives
// FILE_ATTRIBUTE_DIRECTORY for a folder and FILE_ATTRIBUTE_ARCHIVE for a file, with
// FILE_ATTRIBUTE_READONLY when the owner may not write it. FindFirstFileA lists the names of
// one folder that match the last component of the pattern ('*' and '?', without regard to
// case), "." and ".." included; FindNextFileA gives ERROR_NO_MORE_FILES at the end.
#define FILE_ATTRIBUTE_READONLY 0x00000001ul
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010ul
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020ul
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFul
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;  // times are not given: zero
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
DWORD GetTempPathA(DWORD size, LPSTR buffer);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// ---------------------------------------------------------------------------------------------
// Initialisation ("profile") files, with the semantics of the Windows functions: sections and
// keys match case-insensitively, blanks around names and values are trimmed, a new key goes at
// the end of its section and a new section at the end of the file, lines end in CR LF, and the
// file is created on first write. A write replaces the whole file through a temporary file and
// a rename, so no reader ever sees a half-written file; like the Windows function it does not
// flush the file to disk (that is left to the system's cache); an existing file keeps its
// permissions, and a symbolic link is written through. Writers of the layer's processes take turns per
// folder, so no edit of one is lost to another. A relative file name is taken from the current
// directory (on Windows a bare name means the Windows folder). The file is opened as CreateFileA
// opens it, so the sharing of other handles applies: while a handle does not share writing, a
// write fails with ERROR_SHARING_VIOLATION and changes nothing; while one does not share
// reading, a read gives the default (or an empty list) with that error.
//
// Reading: matching single or double quotes around a value are dropped; a missing key gives
// the default without its trailing blanks. A null section lists the section names, a null key
// the keys of the section, each zero-terminated and the list ended by one more zero; when the
// list does not fit, its last name is cut, two zeros follow and the result is size - 2. A value
// that does not fit is cut and the result is size - 1. Comment lines (';') and lines that are
// neither a section nor a key=value line are kept by writes and never match. The first of
// several sections of one name is the one read and written. GetPrivateProfileIntA reads a
// decimal number (or hexadecimal after "0x") with an optional sign up to the first other
// character, so "abc" gives 0; the number is taken modulo 2^32 and a minus sign negates it in
// 32 bits ("-1" gives 4294967295, as Windows does, not the 0 its documentation promises); a
// missing key or an empty value gives the default, a negative one as its 32-bit pattern. A
// write also removes temporary files that a killed writer of the same file left, at the
// first write of that file in a process. Time and memory are proportional to the file.
//
// Writing: a null key deletes the section (every part of that name), a null value the key; a
// value replaced keeps its line and its key's spelling. Line breaks inside a written name or
// value become blanks, as they could not be read back. All three arguments null "flushes"
// (writes are never cached); else a null section fails, with ERROR_FILE_NOT_FOUND when the file
// is missing and ERROR_INVALID_PARAMETER when it is there.

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR returned, DWORD size, LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// ---------------------------------------------------------------------------------------------
// Error texts and languages. FormatMessageA with FORMAT_MESSAGE_FROM_SYSTEM gives the English
// system text of a Win32 error code, ending in CR LF as the system's texts do; it returns 0 for
// a code it does not know (ERROR_MR_MID_NOT_FOUND). With FORMAT_MESSAGE_IGNORE_INSERTS a text's
// inserts (%1) stay as they are; without it they are taken from the arguments as strings, and
// a text with inserts but no arguments fails with ERROR_INVALID_PARAMETER. A text that does not
// fit the buffer with its zero fails with ERROR_INSUFFICIENT_BUFFER and leaves the buffer as it
// was. The texts are English: another language gives ERROR_RESOURCE_LANG_NOT_FOUND. Only
// FROM_SYSTEM is offered.

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100ul
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200ul
#define FORMAT_MESSAGE_FROM_STRING 0x00000400ul
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800ul
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000ul
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     LPSTR buffer, DWORD size, va_list* arguments);
LANGID GetSystemDefaultLangID();

// ---------------------------------------------------------------------------------------------
// Time and the current directory. GetCurrentDirectoryA returns the length without the zero,
// or, when the buffer is too small (or null), the size needed with the zero, leaving the
// buffer alone. Sleep is not cut short by signals.

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

DWORD GetTickCount();  // milliseconds since boot, wrapping after about 49.7 days
void GetLocalTime(LPSYSTEMTIME time);
void Sleep(DWORD milliseconds);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// The process's environment. GetEnvironmentVariableA returns the length without the zero, or,
// when the buffer is too small (or null), the size needed with the zero, leaving the buffer
// alone; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set.
#define ERROR_ENVVAR_NOT_FOUND 203ul
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// Sets the variable for this process and the processes it starts later; a null value removes
// it. A name that is empty or holds '=' fails with ERROR_INVALID_PARAMETER.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// --- exceptions, module snapshots, memory status ---------------------------------------------
//
// Unhandled exceptions. SetUnhandledExceptionFilter installs the process's last-chance filter;
// processor faults on any thread (SIGSEGV, SIGBUS, SIGILL, SIGFPE) and RaiseException reach it
// with an EXCEPTION_RECORD and a 32-bit CONTEXT taken from the signal's machine context. An
// access violation carries two information words: 1 for a write (0 for a read, 8 for an
// instruction fetch) and the address. A SIGSEGV close to the stack pointer is reported as
// EXCEPTION_STACK_OVERFLOW. One of these signals sent by another process (kill, sigqueue)
// names no faulting access: it carries no information words, with the code a parent reads when
// the signal kills a process (SIGSEGV and SIGBUS 0xC0000005, SIGILL 0xC000001D, SIGFPE
// 0xC0000094). Once a filter is installed, std::terminate (a C++ exception that no handler
// takes) raises the noncontinuable software exception 0xE06D7363 on its thread, as the
// platform's compiler does, instead of aborting. The filter runs on the faulting thread, on an alternate signal
// stack (so a stack overflow is caught too; the main thread and threads started through the
// layer have one), in signal context: it must allocate nothing and take no lock that the
// faulting code might hold. Its result: EXCEPTION_EXECUTE_HANDLER ends the process with the
// exception code as exit code, EXCEPTION_CONTINUE_EXECUTION resumes with the (possibly changed)
// context, EXCEPTION_CONTINUE_SEARCH (or no filter) ends the process with the exception code.
// A fault inside the filter itself ends the process by the signal. A filter that has not returned after 10 seconds is taken to be stuck (on a lock or
// the heap that the faulting code held) and the process ends with the exception code; the
// layer uses SIGALRM (alarm) for that deadline while a filter runs. A filter returns or ends
// the process; it must not jump out (longjmp, C++ exceptions).

#define EXCEPTION_MAXIMUM_PARAMETERS 15
#define EXCEPTION_NONCONTINUABLE 0x1ul
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002ul
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005ul
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006ul
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Dul
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cul
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eul
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Ful
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090ul
#define EXCEPTION_FLT_OVERFLOW 0xC0000091ul
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093ul
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094ul
#define EXCEPTION_INT_OVERFLOW 0xC0000095ul
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096ul
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDul

#define CONTEXT_i386 0x00010000ul
#define CONTEXT_CONTROL (CONTEXT_i386 | 0x01ul)
#define CONTEXT_INTEGER (CONTEXT_i386 | 0x02ul)
#define CONTEXT_SEGMENTS (CONTEXT_i386 | 0x04ul)
#define CONTEXT_FLOATING_POINT (CONTEXT_i386 | 0x08ul)
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS)
#define SIZE_OF_80387_REGISTERS 80
#define MAXIMUM_SUPPORTED_EXTENSION 512

struct FLOATING_SAVE_AREA {
  DWORD ControlWord;
  DWORD StatusWord;
  DWORD TagWord;
  DWORD ErrorOffset;
  DWORD ErrorSelector;
  DWORD DataOffset;
  DWORD DataSelector;
  BYTE RegisterArea[SIZE_OF_80387_REGISTERS];
  DWORD Cr0NpxState;
};

struct CONTEXT {
  DWORD ContextFlags;
  DWORD Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
  FLOATING_SAVE_AREA FloatSave;
  DWORD SegGs, SegFs, SegEs, SegDs;
  DWORD Edi, Esi, Ebx, Edx, Ecx, Eax;
  DWORD Ebp, Eip, SegCs, EFlags, Esp, SegSs;
  BYTE ExtendedRegisters[MAXIMUM_SUPPORTED_EXTENSION];
};
typedef CONTEXT* PCONTEXT;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  LPVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD* PEXCEPTION_RECORD;

struct EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
};

typedef LONG(WINAPI* PTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* exceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

// Safe to call from a filter (it restores the previous filter there).
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// A software exception with the caller's code; at most EXCEPTION_MAXIMUM_PARAMETERS words are
// kept. The record's address and the context's Eip are the return address in the caller.
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);

// Module snapshots, from the process's own mappings (/proc/<pid>/maps): one entry per mapped
// file that has executable code, the executable first, then in address order, and the
// kernel's virtual shared object (system calls run through it) as "linux-gate.so.1", its
// name in its own dynamic section. modBaseSize spans the file's contiguous mappings.
// szExePath is a Windows path ('\' separated); one longer than MAX_PATH - 1 characters keeps
// its start and its whole last component around "...", so a cut is always visible. szModule
// is its last component (cut at 255). hModule is the layer's handle of a module that the
// calling process loaded (the executable, LoadLibraryA's libraries), else null. Snapshots need
// no heap and take no lock, so a filter may use them; at most a few may be open at once
// (ERROR_NOT_ENOUGH_MEMORY beyond).

#define TH32CS_SNAPMODULE 0x00000008ul
#define MAX_MODULE_NAME32 255
#define ERROR_BAD_LENGTH 24ul
#define ERROR_NO_MORE_FILES 18ul

struct MODULEENTRY32 {
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  BYTE* modBaseAddr;
  DWORD modBaseSize;
  HMODULE hModule;
  char szModule[MAX_MODULE_NAME32 + 1];
  char szExePath[MAX_PATH];
};
typedef MODULEENTRY32* LPMODULEENTRY32;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Module32First(HANDLE snapshot, LPMODULEENTRY32 entry);
BOOL Module32Next(HANDLE snapshot, LPMODULEENTRY32 entry);

// The handles of the process's modules in load order, the executable first: the snapshot's
// entries that have one. Only the current process (GetCurrentProcess()) can be asked. Fills
// what fits in bytes and sets *needed to the bytes that all of them take, as on Windows.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed);

// Memory status. Figures above 4 GiB saturate at 0xFFFFFFFF as the system's own do. Physical
// memory from the kernel's counters (available = MemAvailable); virtual = the process's user
// address space and its unmapped part. Safe in a filter.

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;

void GlobalMemoryStatus(LPMEMORYSTATUS status);

#endif  // _WIN32
