# Run at the end of an install straight onto the machine (no DESTDIR): the
# desktop's caches of file types and of menu entries' types are rebuilt, so
# the new type and the file associations work at once. A staged install
# (DESTDIR, as for the package, whose installation triggers the same tools)
# leaves them alone. ORV_DATADIR is set by the install rule before this.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(data "${CMAKE_INSTALL_PREFIX}/${ORV_DATADIR}")
find_program(update_mime update-mime-database)
find_program(update_desktop update-desktop-database)
if(update_mime)
  execute_process(COMMAND "${update_mime}" "${data}/mime")
endif()
if(update_desktop)
  execute_process(COMMAND "${update_desktop}" "${data}/applications")
endif()
