# Lists the test suites of a gtest program and writes one ctest entry per
# suite (`<prefix>.<suite>` runs `--gtest_filter=<suite>.*`). Run as a script
# after the program is linked:
#   cmake -D EXE=... -D PREFIX=... -D OUT=... [-D EXECUTOR=a;b] [-D PROPS=...] -P gtest_suites.cmake
# One process per suite instead of per test: a test program's start-up (the
# sanitizer runtime, shared libraries, static tables) costs more than most of
# its tests.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${EXE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end their name with a dot;
  # typed and parameterised suites carry a comment after it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}.${suite}")
    string(APPEND script "add_test([==[${name}]==]")
    foreach(arg IN LISTS EXECUTOR)
      string(APPEND script " [==[${arg}]==]")
    endforeach()
    string(APPEND script " [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    if(PROPS)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${PROPS})\n")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no test suites")
endif()
file(WRITE "${OUT}" "${script}")
