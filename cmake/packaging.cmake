# Installing on Linux and the Debian package (scripts/package: cpack -G DEB).
#
# The window reads config.ini beside its own executable, so the programs live
# in a folder of their own with /usr/bin holding links to them, and that
# folder's config.ini is a link to the configuration file under /etc:
#
#   /usr/bin/brindlemoor*             -> ../lib/brindlemoor/brindlemoor*
#   /usr/lib/brindlemoor/config.ini   -> /etc/brindlemoor/config.ini (a conffile)
#
# The paths follow CMAKE_INSTALL_PREFIX (/usr for the package); /etc is the
# one GNUInstallDirs gives that prefix.
include(GNUInstallDirs)

set(brindlemoor_program_dir lib/brindlemoor)
set(brindlemoor_config_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/brindlemoor)
set(brindlemoor_linux_dir ${PROJECT_SOURCE_DIR}/linux)
set(brindlemoor_staging_dir ${CMAKE_BINARY_DIR}/packaging)

set(brindlemoor_programs brindlemoor-cli brindlemoor-sim)
if(TARGET brindlemoor)
  list(PREPEND brindlemoor_programs brindlemoor)
endif()

install(TARGETS ${brindlemoor_programs} RUNTIME DESTINATION ${brindlemoor_program_dir})
install(FILES ${PROJECT_SOURCE_DIR}/res/config.ini DESTINATION ${brindlemoor_config_dir})

# Links are made once here and installed as links.
file(MAKE_DIRECTORY ${brindlemoor_staging_dir}/bin)
foreach(program IN LISTS brindlemoor_programs)
  file(CREATE_LINK ../${brindlemoor_program_dir}/${program}
       ${brindlemoor_staging_dir}/bin/${program} SYMBOLIC)
  install(FILES ${brindlemoor_staging_dir}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
file(CREATE_LINK ${brindlemoor_config_dir}/config.ini ${brindlemoor_staging_dir}/config.ini SYMBOLIC)
install(FILES ${brindlemoor_staging_dir}/config.ini DESTINATION ${brindlemoor_program_dir})

# The desktop menu's entry and its icon in the sizes of the hicolor theme and
# as a scalable picture (drawn by scripts/make-icons), where the window is built.
if(TARGET brindlemoor)
  install(FILES ${brindlemoor_linux_dir}/brindlemoor.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${brindlemoor_linux_dir}/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME brindlemoor.png)
  endforeach()
  install(FILES ${brindlemoor_linux_dir}/icons/scalable.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME brindlemoor.svg)
endif()

# Debian keeps a package's licence as its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brindlemoor
        RENAME copyright)

install(FILES ${brindlemoor_linux_dir}/brindlemoor-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME brindlemoor-cli)

# Manual pages: the command line's and the simulator's from their own --help
# (help2man), the window's, which has no --help, written by hand. Without
# help2man a build goes on without them; the package cannot (below).
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE)
  set(brindlemoor_manual_pages_built ON)
else()
  set(brindlemoor_manual_pages_built OFF)
  message(STATUS "Manual pages: skipped (needs help2man and gzip); the Debian package needs them")
endif()
if(brindlemoor_manual_pages_built)
  set(brindlemoor_man_dir ${brindlemoor_staging_dir}/man)
  set(brindlemoor_man_sources ${brindlemoor_linux_dir}/man)
  file(MAKE_DIRECTORY ${brindlemoor_man_dir})
  set(brindlemoor_help2man ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr --section 1)
  add_custom_command(OUTPUT ${brindlemoor_man_dir}/brindlemoor-cli.1
    COMMAND ${brindlemoor_help2man}
            --name "find Brindlemoor devices on the local network and configure them"
            --include ${brindlemoor_man_sources}/brindlemoor-cli.h2m
            --output ${brindlemoor_man_dir}/brindlemoor-cli.1
            "${brindlemoor_man_sources}/brindlemoor-cli-help $<TARGET_FILE:brindlemoor-cli>"
    DEPENDS brindlemoor-cli ${brindlemoor_man_sources}/brindlemoor-cli-help
            ${brindlemoor_man_sources}/brindlemoor-cli.h2m
    VERBATIM)
  add_custom_command(OUTPUT ${brindlemoor_man_dir}/brindlemoor-sim.1
    COMMAND ${brindlemoor_help2man} --version-string ${PROJECT_VERSION}
            --name "stand in for Brindlemoor devices on the local network"
            --include ${brindlemoor_man_sources}/brindlemoor-sim.h2m
            --output ${brindlemoor_man_dir}/brindlemoor-sim.1
            $<TARGET_FILE:brindlemoor-sim>
    DEPENDS brindlemoor-sim ${brindlemoor_man_sources}/brindlemoor-sim.h2m
    VERBATIM)
  set(brindlemoor_man_pages ${brindlemoor_man_dir}/brindlemoor-cli.1 ${brindlemoor_man_dir}/brindlemoor-sim.1)
  if(TARGET brindlemoor)
    string(TIMESTAMP brindlemoor_man_date "%B %Y")
    configure_file(${brindlemoor_man_sources}/brindlemoor.1.in ${brindlemoor_man_dir}/brindlemoor.1 @ONLY)
    list(APPEND brindlemoor_man_pages ${brindlemoor_man_dir}/brindlemoor.1)
  endif()
  set(brindlemoor_man_archives)
  foreach(page IN LISTS brindlemoor_man_pages)
    get_filename_component(name ${page} NAME)
    add_custom_command(OUTPUT ${brindlemoor_man_dir}/${name}.gz
      COMMAND ${GZIP_EXECUTABLE} -9 --no-name --stdout ${page} > ${brindlemoor_man_dir}/${name}.gz
      DEPENDS ${page})
    list(APPEND brindlemoor_man_archives ${brindlemoor_man_dir}/${name}.gz)
  endforeach()
  add_custom_target(brindlemoor_manual_pages ALL DEPENDS ${brindlemoor_man_archives})
  install(FILES ${brindlemoor_man_archives} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlemoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brindlemoor maintainers <maintainers@users.noreply.c-seed-903efd85.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and configure Brindlemoor network devices")
# One element a line of the control file's long description; "." parts paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Brindlemoor finds the network devices of the Brindlemoor family on the"
    "local IPv4 network over UDP, out of every network adapter of the computer,"
    "lists every device that answers (serial number, DHCP mode, static address,"
    "MAC address and the address it answers from), and sends one device new"
    "settings or tells it to restart."
    "."
    "This package holds the window (brindlemoor), the command line"
    "(brindlemoor-cli) and a simulator of devices for trying the tool without"
    "hardware (brindlemoor-sim).")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Kept across upgrades and removal; dpkg asks before replacing one the user changed.
file(WRITE ${brindlemoor_staging_dir}/conffiles "${brindlemoor_config_dir}/config.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${brindlemoor_staging_dir}/conffiles)
# Checked when cpack runs: a package without manual pages, or without the
# dependencies dpkg-shlibdeps finds (CPack leaves them out silently when it is
# missing), is refused rather than made.
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake.in
               ${brindlemoor_staging_dir}/package-checks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${brindlemoor_staging_dir}/package-checks.cmake)
include(CPack)
