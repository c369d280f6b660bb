# The header-only libraries' package files name the build machine's
# /usr/include, where its C library headers would stand before the target's
# own. A folder holding only the libraries' headers takes its place.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
find_package(CLI11 CONFIG REQUIRED)
find_package(nlohmann_json REQUIRED)
foreach(entry "CLI11::CLI11|CLI" "nlohmann_json::nlohmann_json|nlohmann")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 folder)
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(GET include_dirs 0 include_dir)
  file(CREATE_LINK ${include_dir}/${folder} ${host_headers}/${folder} SYMBOLIC)
  # Global, so that every folder's find_package finds this one.
  set_target_properties(${target} PROPERTIES IMPORTED_GLOBAL TRUE
                                             INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endforeach()
