# Run by CPack on the staged tree before the package is made, to give it the
# shape of a Debian build: the program stripped (strip_program.cmake), and
# the manual page, the changelog and longer documents gzip-compressed (-n:
# no name or time stamp, so that the same sources give the same package).

file(GLOB staged_programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*)
foreach(program ${staged_programs})
  set(PROGRAM ${program})
  include(${CMAKE_CURRENT_LIST_DIR}/strip_program.cmake)
endforeach()

file(GLOB_RECURSE staged_docs
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*)
foreach(doc ${staged_docs})
  get_filename_component(name ${doc} NAME)
  file(SIZE ${doc} size)
  if(name STREQUAL "copyright" OR name MATCHES "\\.gz$")
    continue()
  endif()
  if(doc MATCHES "/share/man/" OR name STREQUAL "changelog" OR size GREATER 4096)
    execute_process(COMMAND gzip -9n ${doc} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot compress ${doc}")
    endif()
  endif()
endforeach()
