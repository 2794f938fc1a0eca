# cmake -DPROGRAM=<file> -DARGS=<list> -DEXPECTED=<code> [-DALONE=<folder>] [-DSAYS=<text>]
#       -P expect_exit_code.cmake:
# runs the program (with ALONE, a copy of it alone in that folder) and fails
# unless it ends with that code (and, with SAYS, says that line on standard
# error).
if(ALONE)
  file(REMOVE_RECURSE ${ALONE})
  file(COPY ${PROGRAM} DESTINATION ${ALONE})
  get_filename_component(name ${PROGRAM} NAME)
  set(PROGRAM ${ALONE}/${name})
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code ERROR_VARIABLE said TIMEOUT 30)
if(NOT code STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} ended with ${code}, not ${EXPECTED}")
endif()
if(DEFINED SAYS)
  string(FIND "${said}" "${SAYS}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} said \"${said}\", not \"${SAYS}\"")
  endif()
endif()
