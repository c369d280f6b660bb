# What both Windows toolchains share; each names its BRINDLEMOOR_MINGW_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BRINDLEMOOR_MINGW_ARCH})
set(CMAKE_CXX_COMPILER ${BRINDLEMOOR_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_C_COMPILER ${BRINDLEMOOR_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER ${BRINDLEMOOR_MINGW_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLEMOOR_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only libraries serve any target: their package files are taken from
# the build machine.
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "")
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")

# Windows XP's value: the headers hide what later systems added, so that
# anything later has to be looked up at run time.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE)

# One executable with nothing beside it: no MinGW runtime DLLs to carry.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Each executable's header asks for Windows XP (5.1) on i686 and XP x64 (5.2)
# on x86_64, which those systems' loaders accept (scripts/check-xp-imports
# checks it).
if(BRINDLEMOOR_MINGW_ARCH STREQUAL i686)
  set(BRINDLEMOOR_WINDOWS_MINOR_VERSION 1)
else()
  set(BRINDLEMOOR_WINDOWS_MINOR_VERSION 2)
endif()
add_link_options(
  LINKER:--major-subsystem-version,5,--minor-subsystem-version,${BRINDLEMOOR_WINDOWS_MINOR_VERSION}
  LINKER:--major-os-version,5,--minor-os-version,${BRINDLEMOOR_WINDOWS_MINOR_VERSION})

# Test programs run under Wine (scripts/wine-run explains where it may run).
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run
                       ABSOLUTE)
