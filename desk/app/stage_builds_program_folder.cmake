# cmake -DBUILD=<build folder> -DFOLDER=<program folder> -P stage_builds_program_folder.cmake:
# fails unless the stage target builds every program and module found in
# the program folder (its ELF files), so that a folder staged by
# scripts/run.sh runs what the README runs there.
# The stage's whole build graph, order-only dependencies included.
execute_process(COMMAND ninja -C ${BUILD} -t graph stage_parts OUTPUT_VARIABLE graph RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "ninja cannot show the stage's build graph")
endif()
file(GLOB entries LIST_DIRECTORIES false ${FOLDER}/*)
set(missing)
foreach(entry IN LISTS entries)
  file(READ ${entry} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  file(RELATIVE_PATH name ${BUILD} ${entry})
  string(FIND "${graph}" "\"${name}\"" at)
  if(at EQUAL -1)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the stage does not build: ${missing}")
endif()
