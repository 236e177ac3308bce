# Cross build for 64-bit Windows with MinGW-w64 (the POSIX threads flavour,
# which std::thread and std::mutex need), programs linked statically so that
# they run without any DLL beside them; Wine runs the test programs.
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DODKAZNIK_CORE_ONLY=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ODK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ODK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ODK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ODK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ODK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the programs through Wine (Debian's wine64 has no wrapper in
# PATH, only its loader).
find_program(ODK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ODK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ODK_WINE})
endif()
