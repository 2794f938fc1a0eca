# calvane_fuzz(<name> SOURCES <files...> LIBS <targets...>): a libFuzzer target
# under AddressSanitizer and UndefinedBehaviorSanitizer, built only with
# CALVANE_FUZZ=ON and clang (CC=clang CXX=clang++); never run by CTest.
# Run one briefly: build/<folder>/<name> -max_total_time=60 <corpus folder>
option(CALVANE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

function(calvane_fuzz name)
  if(NOT CALVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# The libraries a fuzz target links carry the coverage instrumentation too.
if(CALVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
