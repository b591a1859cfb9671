// win32.h: the subset of the Win32 API and of the C run-time extras that the launcher and its
// peers call, implemented on Linux by platform_kernel (everything without a window) and
// platform_ui (message queue, windows, drawing). The names, types, constants and results are
// those of the Windows platform; each group says what the Linux implementation guarantees.
//
// Paths. The layer speaks Windows paths: the paths it hands out (GetModuleFileNameA,
// GetCurrentDirectoryA) use '\' as the separator and no drive letter ("\home\zrt\game\ZRT.exe"),
// and every path it takes may use '\' or '/'. A path that starts with a separator is absolute.
#pragma once

#ifdef _WIN32
// On Windows the system's own headers declare every group below, with the system's behaviour.
// NOMINMAX: no min and max macros, which would break std::min and std::max as on Linux.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>  // the module snapshot
#include <sys/stat.h>  // the C run-time extras: _stat64
#include <cstdlib>     // _itoa
#include <cstring>     // _strupr, _strdup
#include <ctime>       // _ctime64
#include <process.h>   // _beginthreadex
#else

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Basic types (32-bit x86: int, long and pointers are 32 bits wide).

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned int UINT;
typedef unsigned short LANGID;
typedef long long LONGLONG;
typedef long long __int64;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef char TCHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* HANDLE;
typedef struct ZrtModule* HMODULE;  // a loaded module: the executable or a library
typedef HMODULE HINSTANCE;
typedef struct ZrtResourceHandle* HRSRC;
typedef void* HGLOBAL;
typedef int (*FARPROC)();

#define WINAPI __attribute__((stdcall))
#define CALLBACK __attribute__((stdcall))
#define __stdcall __attribute__((stdcall))

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFul
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// Win32 error codes that the layer sets (GetLastError) and FormatMessageA knows.
#define ERROR_SUCCESS 0ul
#define ERROR_INVALID_FUNCTION 1ul
#define ERROR_FILE_NOT_FOUND 2ul
#define ERROR_PATH_NOT_FOUND 3ul
#define ERROR_TOO_MANY_OPEN_FILES 4ul
#define ERROR_ACCESS_DENIED 5ul
#define ERROR_INVALID_HANDLE 6ul
#define ERROR_NOT_ENOUGH_MEMORY 8ul
#define ERROR_BAD_FORMAT 11ul
#define ERROR_OUTOFMEMORY 14ul
#define ERROR_SHARING_VIOLATION 32ul
#define ERROR_HANDLE_EOF 38ul
#define ERROR_FILE_EXISTS 80ul
#define ERROR_INVALID_PARAMETER 87ul
#define ERROR_BROKEN_PIPE 109ul
#define ERROR_DISK_FULL 112ul
#define ERROR_INSUFFICIENT_BUFFER 122ul
#define ERROR_INVALID_NAME 123ul
#define ERROR_MOD_NOT_FOUND 126ul
#define ERROR_PROC_NOT_FOUND 127ul
#define ERROR_DIR_NOT_EMPTY 145ul
#define ERROR_ALREADY_EXISTS 183ul
#define ERROR_BAD_EXE_FORMAT 193ul
#define ERROR_FILENAME_EXCED_RANGE 206ul
#define ERROR_DIRECTORY 267ul
#define ERROR_NOT_OWNER 288ul
#define ERROR_MR_MID_NOT_FOUND 317ul
#define ERROR_INVALID_WINDOW_HANDLE 1400ul
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812ul
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813ul
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814ul
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815ul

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
#define MUTEX_ALL_ACCESS 0x001F0001ul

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

uintptr_t _beginthreadex(void* security, unsigned stackSize,
                         unsigned(__stdcall* startAddress)(void*), void* argument,
                         unsigned initFlag, unsigned* threadId);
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
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);

// The registered resource modules in load order: the first when previous is null, then the
// one after previous; null at the end. The framework's resource search walks this list.
HMODULE ZrtNextResourceModule(HMODULE previous);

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
#define SUBLANG_DEFAULT 0x01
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

// ---------------------------------------------------------------------------------------------
// C run-time extras. The standard C library (vsprintf, sprintf, free, ...) is used as it is.

typedef long long __time64_t;

// <sys/stat.h> makes st_atime, st_mtime and st_ctime macros; this structure keeps its own
// member names whatever was included before.
#pragma push_macro("st_atime")
#pragma push_macro("st_mtime")
#pragma push_macro("st_ctime")
#undef st_atime
#undef st_mtime
#undef st_ctime
struct _stat64 {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  __int64 st_size;
  __time64_t st_atime;
  __time64_t st_mtime;
  __time64_t st_ctime;
};
#pragma pop_macro("st_atime")
#pragma pop_macro("st_mtime")
#pragma pop_macro("st_ctime")

char* _strupr(char* text);  // ASCII a to z only, as under the "C" locale
char* _strdup(const char* text);
char* _itoa(int value, char* buffer, int radix);
int _stat64(const char* path, struct _stat64* info);
char* _ctime64(const __time64_t* time);  // "Wed Jan 02 02:03:55 1980\n", local time

// --- user: message queue, timers, windows (platform_ui) -------------------------------------
//
// Message queues. Every thread gets its queue on its first call of this group. Posted
// messages come out in the order they were posted; WM_QUIT (from PostQuitMessage) comes out
// once the posted messages are gone, and WM_TIMER is made when a timer is due and nothing
// else is waiting, as on Windows. Waits (GetMessageA, WaitMessage) block in the kernel until a
// message is posted or the next timer falls due: an idle message loop costs no processor time.
// All windows live on the main thread (the process's first thread); messages for a window go
// to the main thread's queue.

typedef struct ZrtWindow* HWND;
typedef struct ZrtMenu* HMENU;
typedef struct ZrtIcon* HICON;
typedef HICON HCURSOR;
typedef struct ZrtBrush* HBRUSH;

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// WM_NOTIFY's parameter: wParam is the sender's id, lParam points to this header.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define LOWORD(l) (static_cast<WORD>(static_cast<ULONG_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<ULONG_PTR>(l) >> 16) & 0xFFFF))
#define MAKELONG(a, b) \
  (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(a))) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define MK_LBUTTON 0x0001  // wParam of the mouse messages: the left button is down
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_SIZING 0x0214
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_USER 0x0400
#define BN_CLICKED 0
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_TAB 0x09
#define VK_SPACE 0x20
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D

typedef short SHORT;
// The high bit (a negative result) is set while the key is down, as of the last key event
// that reached the program's windows. VK_SHIFT and VK_CONTROL only.
SHORT GetKeyState(int virtualKey);

#define ERROR_INVALID_THREAD_ID 1444ul
#define ERROR_INVALID_INDEX 1413ul
#define ERROR_CANNOT_FIND_WND_CLASS 1407ul
#define ERROR_CLASS_ALREADY_EXISTS 1410ul
#define ERROR_NOT_ENOUGH_QUOTA 1816ul

// GetMessageA waits for a message and returns FALSE for WM_QUIT, TRUE otherwise (-1 for a
// bad window filter). PeekMessageA never waits. The filters (window, first and last message)
// select as on Windows; 0, 0, 0 takes any message of the thread.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character key also posts WM_CHAR
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA calls the window's procedure at once; from another thread than the main thread
// the call is carried out by the main thread, in its next message retrieval, while the
// sender waits.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timers. SetTimer(NULL, 0, ms, NULL) makes a new timer of the calling thread and returns its
// id; WM_TIMER (wParam = id, lParam = the timer procedure) comes to the calling thread's queue
// every ms milliseconds. With a window, the id is the caller's and WM_TIMER goes to the window;
// setting an existing id again restarts it. At most one WM_TIMER per timer waits in a queue.
// DispatchMessageA calls the timer procedure when there is one.
#define USER_TIMER_MINIMUM 0x0000000Au
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Window classes and windows.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

#define WS_OVERLAPPED 0x00000000ul
#define WS_POPUP 0x80000000ul
#define WS_CHILD 0x40000000ul
#define WS_VISIBLE 0x10000000ul
#define WS_DISABLED 0x08000000ul
#define WS_CLIPSIBLINGS 0x04000000ul
#define WS_CLIPCHILDREN 0x02000000ul
#define WS_CAPTION 0x00C00000ul
#define WS_BORDER 0x00800000ul
#define WS_DLGFRAME 0x00400000ul
#define WS_VSCROLL 0x00200000ul
#define WS_HSCROLL 0x00100000ul
#define WS_SYSMENU 0x00080000ul
#define WS_THICKFRAME 0x00040000ul
#define WS_GROUP 0x00020000ul
#define WS_TABSTOP 0x00010000ul
#define WS_MINIMIZEBOX 0x00020000ul  // on a top-level window with WS_SYSMENU; WS_GROUP's bit
#define WS_MAXIMIZEBOX 0x00010000ul  // likewise; WS_TABSTOP's bit
#define WS_EX_DLGMODALFRAME 0x00000001ul
#define WS_EX_NOPARENTNOTIFY 0x00000004ul
#define WS_EX_TRANSPARENT 0x00000020ul
#define WS_EX_CLIENTEDGE 0x00000200ul
#define WS_EX_STATICEDGE 0x00020000ul

#define GWL_WNDPROC (-4)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

#define SW_SHOWNA 8

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXEDGE 45
#define SM_CYEDGE 46

typedef WORD ATOM;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
// Creation sends WM_NCCREATE and WM_CREATE (a -1 from WM_CREATE destroys the window and
// gives NULL) and shows the window when WS_VISIBLE is set. A window without WS_CHILD is a
// top-level window; with a display it gets a real X11 window when it is first shown.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, destroys the children, then sends WM_NCDESTROY; the handle is then
// invalid.
BOOL DestroyWindow(HWND window);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // a WNDPROC
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int command);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
int GetWindowTextA(HWND window, LPSTR text, int size);
int GetWindowTextLengthA(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// The class name as registered ("Button", "#32770"), cut to fit size with its zero; the length.
int GetClassNameA(HWND window, LPSTR name, int size);
// Windows in creation order: GW_CHILD the first child, GW_HWNDNEXT/PREV the next or previous
// sibling (top-level windows are siblings of each other), GW_OWNER the owner of a top-level
// window (the top-level window of the hwndParent it was created with). GetParent gives a
// child's parent only, never an owner.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND window, UINT command);
// A window's rectangle holds its frame: the border, dialog frame or sizing frame its style
// gives, the caption of WS_CAPTION, and the edges of WS_EX_CLIENTEDGE and WS_EX_STATICEDGE, as
// wide as the system metrics say. The client area is what lies inside them.
BOOL GetClientRect(HWND window, LPRECT rect);  // left and top are 0
BOOL GetWindowRect(HWND window, LPRECT rect);  // screen coordinates
// The window rectangle whose client area is *rect (no menu bar is offered).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// SM_CXSCREEN, SM_CYSCREEN: the display, else 1024 x 768; the frames' and the icons' sizes are
// the classic ones of the platform (caption 19, border 1, dialog frame 3, sizing frame 4, edge
// 2, icon 32).
int GetSystemMetrics(int index);

// The desktop window: the parent of top-level windows, the size of the screen. It is never
// destroyed.
HWND GetDesktopWindow();

// Focus and activation. Windows live on the main thread; called from another thread these
// act on the main thread's state. BringWindowToTop and SetForegroundWindow raise the real
// window when there is one. SetFocus and SetActiveWindow return the previous window.
BOOL BringWindowToTop(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
// Mouse capture: while a window has it, every mouse message of the application's windows
// goes to that window, in its client coordinates.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Dialog messages: IsDialogMessageA takes the keyboard messages meant for the dialog (Tab,
// Return, Escape) and dispatches every other message of the dialog or its controls; it
// returns FALSE for messages of other windows, which the caller then dispatches itself.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA

// MsgWaitForMultipleObjects waits as WaitForMultipleObjects (wait-any, the lowest signalled
// index first; waitAll not offered) and, with QS_ALLINPUT in the mask, also ends with
// WAIT_OBJECT_0 + count as soon as the calling thread's queue has input that is new since the
// thread last looked at it (GetMessageA, PeekMessageA): a message posted or sent since, WM_QUIT,
// a due timer. A message that was already waiting at the last look does not end the wait, as
// on Windows: drain the queue, then wait. count 0 waits for the queue alone.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_ALLINPUT 0x04FFu
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);

// Hooks of one thread of this process (module null, thread id not 0; a hook of every thread
// fails with ERROR_HOOK_NEEDS_HMOD). The newest hook is called first and passes the call on
// with CallNextHookEx, which continues from the hook the calling thread is running (the handle
// is not needed, as on Windows). WH_CBT: HCBT_CREATEWND (wParam the new window, lParam a
// CBT_CREATEWNDA) comes before the window's first message, WM_NCCREATE, so a GWL_WNDPROC set
// by the hook gets every message; a non-zero result refuses the window (CreateWindowExA gives
// NULL, no message sent). Windows live on the main thread: the hooks of the thread that called
// CreateWindowExA run there. WH_MSGFILTER: every modal loop of the layer (message boxes,
// dialogs) calls CallMsgFilterA(&msg, MSGF_DIALOGBOX) for each message before it dispatches
// it; a non-zero result means the hook took the message.
typedef struct ZrtHook* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
#define WH_MSGFILTER (-1)
#define WH_CBT 5
#define HC_ACTION 0
#define HCBT_CREATEWND 3
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define ERROR_INVALID_HOOK_FILTER 1426ul
#define ERROR_INVALID_FILTER_PROC 1427ul
#define ERROR_HOOK_NEEDS_HMOD 1428ul
#define ERROR_INVALID_HOOK_HANDLE 1404ul
struct CBT_CREATEWNDA {
  CREATESTRUCTA* lpcs;
  HWND hwndInsertAfter;
};
typedef CBT_CREATEWNDA* LPCBT_CREATEWNDA;
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilterA(LPMSG msg, int code);

// Message boxes. MessageBoxA shows a modal box (unattended mode: see framework.h) and returns
// the button pressed. Only MB_OK and MB_YESNO buttons are offered; an icon flag puts that system
// icon beside the text, and without one the box has no icon, as on Windows. The buttons' texts
// are "OK", "&Yes" and "&No": Y and N answer a Yes/No box.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONMASK 0x000000F0u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The program's entry, as on Windows: the layer's main() calls WinMain(GetModuleHandleA(NULL),
// NULL, the command line after the program name, SW_SHOWNORMAL) once it has checked that the
// process has a display or a script.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);

// --- gdi: device contexts, bitmaps, brushes, fonts (platform_ui) ----------------------------
//
// Drawing goes through FLTK. A window's device context (BeginPaint while the window handles
// WM_PAINT, GetDC) draws into the window's place in its top-level window's surface; outside
// painting a window DC draws nothing but can still be asked for pixels (GetPixel reads the
// screen, so a test sees what the user sees). A memory DC (CreateCompatibleDC) draws into the
// bitmap selected into it: a bitmap made by CreateCompatibleBitmap or LoadBitmapA is an
// offscreen image on the display, kept as plain pixels without one. Without a display nothing
// is drawn, but every object, size and selection behaves as with one.
//
// Fonts: every face maps to DejaVu Sans (a fixed-pitch face to DejaVu Sans Mono); heights are
// in pixels (a negative height is the character height, as on Windows); weights of 600 and
// above are bold. The stock SYSTEM_FONT and DEFAULT_GUI_FONT are DejaVu Sans at 13 and 11
// pixels. Colours are COLORREF 0x00BBGGRR. GDI objects are owned by the caller and released
// with DeleteObject (stock objects ignore it); a handle that names no object fails.

typedef struct ZrtDC* HDC;
typedef void* HGDIOBJ;  // any GDI object, as on Windows
typedef struct ZrtBitmap* HBITMAP;
typedef struct ZrtFont* HFONT;
typedef struct ZrtPen* HPEN;
typedef struct ZrtRegion* HRGN;
typedef DWORD COLORREF;
typedef intptr_t INT_PTR;

#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFul

#define LF_FACESIZE 32
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;   // tenths of a degree, counter-clockwise
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONTA;
typedef LOGFONTA* LPLOGFONT;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT keeps its 60-byte layout");

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define FIXED_PITCH 1

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 24, "BITMAP keeps its 24-byte layout");

// Device-independent bitmaps as stored in RT_BITMAP resources (no file header).
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#define BI_RGB 0ul
#define BI_BITFIELDS 3ul

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Stock objects (GetStockObject).
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// System colours (GetSysColor): the classic Windows scheme.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14

// Background modes, raster operations, text alignment.
#define TRANSPARENT 1
#define OPAQUE 2
#define SRCCOPY 0x00CC0020ul
#define TA_LEFT 0u
#define TA_TOP 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
#define GDI_ERROR 0xFFFFFFFFul

// DrawTextA formats. DT_WORDBREAK breaks lines at blanks to fit the rectangle's width;
// CR LF (or a lone LF) always starts a new line unless DT_SINGLELINE; DT_VCENTER centres only
// a single line. DrawTextA returns the height of the text drawn.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u

HDC GetDC(HWND window);  // null window: the screen
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);  // null dc: compatible with the screen
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the object it replaced
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);  // BITMAP, LOGFONTA; bytes copied
#define GetObject GetObjectA
// The kind of object behind a handle (a DC's handle too); 0 for a deleted or unknown handle.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10
DWORD GetObjectType(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontIndirectA(const LOGFONTA* font);
#define CreateFontIndirect CreateFontIndirectA
// A bitmap from an RT_BITMAP resource of the module: 1, 4, 8, 24 or 32 bits per pixel.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
#define LoadBitmap LoadBitmapA
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop);  // SRCCOPY only
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);  // length -1: to NUL
#define DrawText DrawTextA
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
// The pixel as shown: from a window or screen DC it is read from the display, from a memory
// DC from its bitmap. CLR_INVALID outside the area or without a display.
COLORREF GetPixel(HDC dc, int x, int y);

// --- user: window placement, repainting, cursors, shell (platform_ui) -----------------------

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u
#define HWND_TOP (static_cast<HWND>(nullptr))

// WM_SIZE types and WM_SIZING edges.
#define SIZE_RESTORED 0
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// Moves and sizes the window (its window rectangle; a top-level window has no frame of its
// own here, so its client area is its whole rectangle). A size change sends WM_SIZE with
// SIZE_RESTORED and the new client size; SWP_FRAMECHANGED makes the window repaint.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

#define RDW_INVALIDATE 0x0001u
#define RDW_ERASE 0x0004u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u

// Invalidation marks the area for the next repaint (rect null: the whole client area);
// UpdateWindow and RDW_UPDATENOW repaint what is marked at once.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// Cursors: the system cursors by their ids. SetCursor shows the cursor over the window the
// pointer is in and returns the previous one.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);  // null module: system cursors only
#define LoadCursor LoadCursorA
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
#define HTCLIENT 1

// Icons: the system's icons by their ids, drawn at their size (SM_CXICON x SM_CYICON).
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
HICON LoadIconA(HINSTANCE module, LPCSTR name);  // null module: system icons only
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ShellExecuteA opens the file or URL with the desktop's handler: on Linux it runs
// "xdg-open" (or the program named by ZRT_SHELL_OPEN) with the target as its one argument,
// directly and never through a shell, and does not wait for it. The verb is "open" or null
// (the default verb, also "open"). Result above 32 on success; SE_ERR_NOASSOC for another verb,
// ERROR_FILE_NOT_FOUND when the program cannot be started.
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);
#define ShellExecute ShellExecuteA

// Control styles and messages (the BUTTON, EDIT and STATIC window classes).
#define BS_PUSHBUTTON 0x00000000ul
#define BS_DEFPUSHBUTTON 0x00000001ul
#define BS_CHECKBOX 0x00000002ul
#define BS_AUTOCHECKBOX 0x00000003ul
#define BS_TYPEMASK 0x0000000Ful
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BM_SETSTYLE 0x00F4
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define ES_LEFT 0x0000ul
#define ES_MULTILINE 0x0004ul
#define ES_AUTOVSCROLL 0x0040ul
#define ES_AUTOHSCROLL 0x0080ul
#define ES_NOHIDESEL 0x0100ul
#define ES_OEMCONVERT 0x0400ul
#define ES_READONLY 0x0800ul
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_GETLINECOUNT 0x00BA
#define EM_LINESCROLL 0x00B6
#define EM_SETREADONLY 0x00CF
#define SS_LEFT 0x00000000ul
#define SS_CENTER 0x00000001ul
#define SS_RIGHT 0x00000002ul
#define SS_LEFTNOWORDWRAP 0x0000000Cul
#define SS_TYPEMASK 0x0000001Ful
#define SS_NOTIFY 0x00000100ul
#define SS_CENTERIMAGE 0x00000200ul
#define DS_FIXEDSYS 0x0008ul
#define DS_SETFONT 0x0040ul
#define DS_MODALFRAME 0x0080ul
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define WM_GETDLGCODE 0x0087
#define DLGC_WANTARROWS 0x0001
#define DLGC_HASSETSEL 0x0008
#define DLGC_WANTCHARS 0x0080
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_BUTTON 0x2000
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define WM_COPY 0x0301
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define WM_VSCROLL 0x0115
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3

// Dialogs. CreateDialogIndirectParamA makes a dialog from a compiled template, as resource
// compilers write RT_DIALOG: DLGTEMPLATEEX (dlgVer 1, signature 0xFFFF) or the plain
// DLGTEMPLATE, items DWORD-aligned, item classes by name or the atoms 0x0080 Button, 0x0081
// Edit, 0x0082 Static. The template is read with every length checked against the bytes of
// the resource it lies in (a template in the caller's own memory is trusted to be whole); a
// malformed or truncated one fails with ERROR_INVALID_PARAMETER, a template naming a window
// class of its own with ERROR_CANNOT_FIND_WND_CLASS, and a menu is skipped. Dialog units are
// those of the 8-point dialog font (6 x 13 pixel base units); the font is DS_SETFONT's, else
// 8-point MS Shell Dlg, made for the dialog and deleted with it. In order: the "#32770"
// window (hidden), DWL_DLGPROC, WM_SETFONT to the dialog, every control (with WS_CHILD; one
// that cannot be made fails the dialog unless DS_NOFAILCREATE) and WM_SETFONT to each, then
// WM_INITDIALOG (wParam the first tab stop, lParam the caller's); TRUE gives that control the
// focus. WS_VISIBLE in the template then shows the dialog.
//
// DefDlgProcA, the dialog class's procedure, first calls the DLGPROC (DWL_DLGPROC); for what
// it returns FALSE it does the dialog's default: DM_GETDEFID (the template's BS_DEFPUSHBUTTON
// until DM_SETDEFID names another; MAKELONG(id, DC_HASDEFID)), DM_SETDEFID, WM_GETFONT,
// WM_CLOSE posts IDCANCEL's BN_CLICKED (not while a Cancel button is disabled), the face in
// COLOR_BTNFACE, the default frame following the focus. For what the DLGPROC handled, the
// result is DWL_MSGRESULT (reset to 0 before each call), except WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON, which give its own.
//
// EndDialog records the result, hides the dialog and posts it WM_NULL, so that the loop
// waiting for the end wakes; the dialog is destroyed by its owner (DestroyWindow).
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
#define DS_NOFAILCREATE 0x0010ul
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 4
#define DWLP_USER 8
#define DLGWINDOWEXTRA 30
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam);
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);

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
#define EXCEPTION_BREAKPOINT 0x80000003ul
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005ul
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006ul
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Dul
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cul
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Dul
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eul
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Ful
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090ul
#define EXCEPTION_FLT_OVERFLOW 0xC0000091ul
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092ul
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
typedef EXCEPTION_POINTERS* PEXCEPTION_POINTERS;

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
// is its last component (cut at 255). hModule is null: the
// layer's module records are not addresses. Snapshots need no heap and take no lock, so a
// filter may use them; at most a few may be open at once (ERROR_NOT_ENOUGH_MEMORY beyond).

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
