# Cross toolchain: 64-bit Windows with mingw-w64 (posix threads), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TRW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER  ${TRW_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TRW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# ctest starts every test executable through Wine.
find_program(TRW_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TRW_WINE})
