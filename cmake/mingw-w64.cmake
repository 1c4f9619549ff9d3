# Cross-compiling for 64-bit Windows with Debian's MinGW-w64.
# The -posix compilers carry the winpthreads runtime that std::thread and std::mutex need with GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRENVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRENVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENVIK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BRENVIK_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${BRENVIK_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and from any prefix given on the command line
# (CMAKE_FIND_ROOT_PATH or CMAKE_PREFIX_PATH); build tools still come from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BRENVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built for Windows run under Wine when one is installed.
find_program(BRENVIK_WINE NAMES wine64 wine)
if(BRENVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRENVIK_WINE})
endif()
