# Build settings and helpers shared by every folder.

option(CALVANE_WERROR "Treat compiler warnings as errors" OFF)
option(CALVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CALVANE_BENCH "Build the benchmarks" ON)

add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(CALVANE_WERROR)
  add_compile_options(-Werror)
endif()
if(CALVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Sql PrintSupport)
find_package(GTest REQUIRED)
if(CALVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
include(GoogleTest)
enable_testing()

# calvane_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [BOTH_ENGINES] [LOCK <resource>] [TIMEOUT <s>]
#              [FIXTURE <f>])
# One test executable per area; each GoogleTest case becomes a CTest test.
# BOTH_ENGINES registers every case twice, "/SQLite" and "/PostgreSQL", with
# CALVANE_TEST_ENGINE naming the engine; the PostgreSQL runs need the test
# cluster (fixture pg).
# GUI tests get a main() that creates the QApplication (calvane_gui_test_main,
# from platform/forms); window tests run on Qt's offscreen platform.
function(calvane_test name)
  cmake_parse_arguments(T "GUI;BOTH_ENGINES" "LOCK;TIMEOUT;FIXTURE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main calvane_gui_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${main} GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  # A test given more time than the default may take it: it starts before the
  # others, so that it does not run alone at the end of a parallel run that
  # has no timings of an earlier one (a fresh build).
  if(T_TIMEOUT GREATER 120)
    list(APPEND props COST ${T_TIMEOUT})
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  set(discover ${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(NOT T_BOTH_ENGINES)
    if(T_FIXTURE)
      list(APPEND props FIXTURES_REQUIRED ${T_FIXTURE})
    endif()
    gtest_discover_tests(${discover} PROPERTIES ${props} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    return()
  endif()
  # Each property takes one value here: gtest_discover_tests splits lists.
  # The GUI test main picks the offscreen platform by itself.
  if(T_FIXTURE)
    message(FATAL_ERROR "calvane_test(${name}): BOTH_ENGINES takes no FIXTURE")
  endif()
  gtest_discover_tests(${discover} TEST_SUFFIX /SQLite PROPERTIES ${props}
    ENVIRONMENT CALVANE_TEST_ENGINE=sqlite)
  gtest_discover_tests(${discover} TEST_SUFFIX /PostgreSQL PROPERTIES ${props}
    ENVIRONMENT CALVANE_TEST_ENGINE=postgresql FIXTURES_REQUIRED pg)
endfunction()

# calvane_bench(<name> SOURCES <files...> LIBS <targets...>): built, never run by CTest.
function(calvane_bench name)
  if(NOT CALVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# calvane_check_links(<test> <targets...>): a test that the named programs and
# libraries link no driver (the machine loads drivers by their service names).
# Run once every folder has declared its targets; a target not built is left out.
function(calvane_check_links test)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \${CMAKE_SOURCE_DIR} CALL calvane_add_link_check ${test} ${ARGN})")
endfunction()

function(calvane_add_link_check test)
  set(checked)
  foreach(t ${ARGN})
    if(TARGET ${t})
      list(APPEND checked $<TARGET_FILE:${t}>)
    endif()
  endforeach()
  add_test(NAME ${test} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-program-links.sh ${checked})
endfunction()
