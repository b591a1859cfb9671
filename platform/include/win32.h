// win32.h: the subset of the Win32 API and of the C run-time extras that the launcher and its
// peers call, implemented on Linux by platform_kernel (everything without a window) and
// platform_ui (message queue, windows, drawing). The names, types, constants and results are
// those of the Windows platform; each group says what the Linux implementation guarantees.
//
// Paths. The layer speaks Windows paths: the paths it hands out (GetModuleFileNameA,
// GetCurrentDirectoryA) use '\' as the separator and no drive letter ("\home\zrt\game\ZRT.exe"),
// and every path it takes may use '\' or '/'. A path that starts with a separator is absolute.
#pragma once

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
#define ERROR_INSUFFICIENT_BUFFER 122ul
#define ERROR_INVALID_NAME 123ul
#define ERROR_MOD_NOT_FOUND 126ul
#define ERROR_PROC_NOT_FOUND 127ul
#define ERROR_DIR_NOT_EMPTY 145ul
#define ERROR_ALREADY_EXISTS 183ul
#define ERROR_BAD_EXE_FORMAT 193ul
#define ERROR_FILENAME_EXCED_RANGE 206ul
#define ERROR_MR_MID_NOT_FOUND 317ul
#define ERROR_INVALID_WINDOW_HANDLE 1400ul
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812ul
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813ul
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814ul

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
// it and keeps its state. Mutexes and events share one namespace; an unnamed object (null
// name) belongs to the calling process alone.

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
// signalled index i. A wait on a null or closed handle fails with WAIT_FAILED. A waiting thread
// blocks in the kernel: waits never spin.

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

#define STILL_ACTIVE 259ul
#define CREATE_SUSPENDED 0x00000004ul

uintptr_t _beginthreadex(void* security, unsigned stackSize,
                         unsigned(__stdcall* startAddress)(void*), void* argument,
                         unsigned initFlag, unsigned* threadId);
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
// code (SIGSEGV 0xC0000005, SIGILL 0xC000001D, SIGFPE 0xC0000094, ...); STILL_ACTIVE while it
// runs. Failures set ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ...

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

// ---------------------------------------------------------------------------------------------
// Libraries and modules.
//
// LoadLibraryA looks in the executable's folder first, then the system's library folders, and
// the current directory last, so that a library planted in a working folder never wins. A
// library is an ELF shared object under its Windows file name ("HwSurvey.dll"). A module that
// exports a resource directory (resource_directory.h) is registered for the framework's
// resource search (AfxFindResourceHandle) while it is loaded, as a resource-only DLL is by the
// framework on Windows. GetModuleHandleA(NULL) is the executable.

HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// ---------------------------------------------------------------------------------------------
// Resources.
//
// Names and types are integer ids (MAKEINTRESOURCEA) or strings. Bitmaps (RT_BITMAP) are
// stored as device-independent bitmaps without the file header, as on Windows. The data stays
// valid while the module is loaded; LoadResource and LockResource do no copying.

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
// Sharing modes are honoured between the handles of the layer's processes: a file opened with
// no sharing makes a second open fail with ERROR_SHARING_VIOLATION.

#define GENERIC_READ 0x80000000ul
#define GENERIC_WRITE 0x40000000ul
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
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL DeleteFileA(LPCSTR fileName);

// ---------------------------------------------------------------------------------------------
// Initialisation ("profile") files, with the semantics of the Windows functions: sections and
// keys match case-insensitively, blanks around names and values are trimmed, a new key goes at
// the end of its section and a new section at the end of the file, lines end in CR LF, and the
// file is created on first write. A write replaces the whole file through a temporary file and
// a rename, so no reader ever sees a half-written file. A relative file name is taken from the
// current directory.

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR returned, DWORD size, LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// ---------------------------------------------------------------------------------------------
// Error texts and languages. FormatMessageA with FORMAT_MESSAGE_FROM_SYSTEM gives the English
// system text of a Win32 error code, ending in CR LF as the system's texts do; it returns 0 for
// a code it does not know (ERROR_MR_MID_NOT_FOUND).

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
// Time and the current directory.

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

// ---------------------------------------------------------------------------------------------
// C run-time extras. The standard C library (vsprintf, sprintf, free, ...) is used as it is.

typedef long long __time64_t;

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

char* _strupr(char* text);  // ASCII a to z only, as under the "C" locale
char* _strdup(const char* text);
char* _itoa(int value, char* buffer, int radix);
int _stat64(const char* path, struct _stat64* info);
char* _ctime64(const __time64_t* time);  // "Wed Jan 02 02:03:55 1980\n", local time

// --- user: message queue, timers, windows (platform_ui) -------------------------------------

// --- gdi: device contexts, bitmaps, brushes, fonts (platform_ui) ----------------------------

// --- exceptions, module snapshots, memory status ---------------------------------------------
