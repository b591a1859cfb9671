// win32_types.h: the basic types of the Win32 subset (32-bit x86: int, long and
// pointers are 32 bits wide), the handles of every group, points and rectangles, and the error
// codes that the layer sets (GetLastError) and FormatMessageA knows.
// Part of win32.h, which programs include; on Windows the system's headers declare this group.
#pragma once

#ifdef _WIN32
#include "win32.h"
#else

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned int UINT;
typedef unsigned short LANGID;
typedef long long __int64;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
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

// Handles of USER and GDI, and geometry (windef.h on Windows).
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

typedef struct ZrtDC* HDC;
typedef void* HGDIOBJ;  // any GDI object, as on Windows
typedef struct ZrtBitmap* HBITMAP;
typedef struct ZrtFont* HFONT;
typedef struct ZrtPen* HPEN;
typedef struct ZrtRegion* HRGN;
typedef DWORD COLORREF;
typedef intptr_t INT_PTR;

#endif  // _WIN32
