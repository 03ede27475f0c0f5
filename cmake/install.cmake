# Where an installed Orvanta puts its files (GNUInstallDirs), and the one
# line that makes a target one of the installed programs.
include(GNUInstallDirs)

# The run-time resources' directory relative to the programs' directory
# ("../share/orvanta"): the programs find their resources from their own
# location, so an installed tree works under any prefix and after a move.
set(ORV_DATA_DIR ${CMAKE_INSTALL_DATADIR}/orvanta)
file(RELATIVE_PATH ORV_RESOURCES_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/orvanta)
# The driver's backend modules: beside the programs in the build tree,
# installed in a directory of their own ("../lib/orvanta"), found the same way.
set(ORV_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/orvanta)
file(RELATIVE_PATH ORV_MODULES_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/orvanta)

# orv_program(target): an installed program. It knows the version it prints
# for --version (ORVANTA_VERSION) and `make install` puts it in bin.
# The project's libraries are static and linked into the programs, so a new
# library needs no install rule.
function(orv_program target)
  target_compile_definitions(${target} PRIVATE ORVANTA_VERSION="${PROJECT_VERSION}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
