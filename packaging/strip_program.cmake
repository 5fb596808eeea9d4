# The program as a Debian build ships it: no symbols, no debug sections and
# no compiler's comment. Used on the package's staged tree and by
# `make install`, so that both install the same bytes.
#   cmake -DPROGRAM=path -P packaging/strip_program.cmake

if(NOT DEFINED PROGRAM)
  message(FATAL_ERROR "strip_program.cmake needs -DPROGRAM=<path>")
endif()
execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${PROGRAM}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot strip ${PROGRAM}")
endif()
