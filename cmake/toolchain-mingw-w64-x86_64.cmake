# Cross-building for Windows (x86_64) with Debian's mingw-w64 (posix threads).
set(BRINDLEMOOR_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-cross.cmake)
