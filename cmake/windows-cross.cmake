# What both Windows toolchains share.

# Header-only libraries serve any target: their package files are taken from
# the build machine.
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "")
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")

# Windows XP's value: the headers hide what later systems added, so that
# anything later has to be looked up at run time.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE)

# One executable with nothing beside it: no MinGW runtime DLLs to carry.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (scripts/wine-run explains where it may run).
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run
                       ABSOLUTE)
