# Cross-building for Windows (i686) with Debian's mingw-w64 (posix threads).
set(BRINDLEMOOR_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/windows-cross.cmake)
