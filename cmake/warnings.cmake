# Strict warnings for the project's own targets.
function(orv_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wnon-virtual-dtor -Wno-sign-conversion -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough -Werror)
endfunction()

# A library of the project: its include root is the repository root, so
# includes name their layer ("song/seq.h").
function(orv_library name)
  add_library(${name} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  orv_warnings(${name})
endfunction()

# A GoogleTest program registered with CTest. REAL_TIME: its tests play
# against the real clock (a JACK server) and run alone, so that the other
# tests on a busy machine do not make them late.
function(orv_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "REAL_TIME" "" "")
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  orv_warnings(${name})
  if(ARG_REAL_TIME)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
