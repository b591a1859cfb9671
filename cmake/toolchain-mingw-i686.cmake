# Cross-compiles the Windows build: a 32-bit Windows program (i686) from MinGW-w64.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZRT_MINGW_TRIPLE i686-w64-mingw32)
# The -posix variant: the default one has the win32 thread model, in which std::thread and
# std::mutex do not exist.
set(CMAKE_C_COMPILER ${ZRT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZRT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZRT_MINGW_TRIPLE}-windres)

# The project's flags without -m32 (the compiler makes nothing else); frame pointers are kept
# for the stack walk of a crash report, as on Linux.
set(CMAKE_C_FLAGS_INIT "-fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-fno-omit-frame-pointer")
# Static run-time: the programs and libraries need no DLL of MinGW's (libgcc, libstdc++,
# libwinpthread) beside them, only the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the MinGW tree only, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZRT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
