# cmake -DPROGRAM=<file> -DARGS=<list> -DEXPECTED=<code> -P expect_exit_code.cmake:
# runs the program and fails unless it ends with that code.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code TIMEOUT 30)
if(NOT code STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} ended with ${code}, not ${EXPECTED}")
endif()
