# Lists the test suites of a gtest program and writes one ctest entry per
# suite (`<prefix>.<suite>` runs `--gtest_filter=<suite>.*`). Run as a script
# after the program is linked:
#   cmake -D EXE=... -D PREFIX=... -D OUT=... [-D EXECUTOR=a;b] [-D PROPS=...] [-D CHUNK=n] -P gtest_suites.cmake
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

# The tests of each suite, in order: suite lines start in the first column
# and end their name with a dot; typed and parameterised suites and tests
# carry a comment after the name.
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite} "")
  elseif(line MATCHES "^  ([^ #]+)" AND suite)
    list(APPEND tests_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXE} lists no test suites")
endif()

set(script "")
function(add_entry name filter)
  string(APPEND script "add_test([==[${name}]==]")
  foreach(arg IN LISTS EXECUTOR)
    string(APPEND script " [==[${arg}]==]")
  endforeach()
  string(APPEND script " [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  if(PROPS)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${PROPS})\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

# With CHUNK, a suite of more tests runs as several entries of at most that
# many (`<prefix>.<suite>.<n>`): a long suite of the running editor then
# shares the machine's cores with the others and stays far from the time
# limit of one entry on a loaded machine.
foreach(suite IN LISTS suites)
  list(LENGTH tests_${suite} count)
  if(NOT CHUNK OR count LESS_EQUAL CHUNK)
    add_entry("${PREFIX}.${suite}" "${suite}.*")
    continue()
  endif()
  math(EXPR parts "(${count} + ${CHUNK} - 1) / ${CHUNK}")
  math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
  set(part 1)
  set(filter "")
  set(taken 0)
  foreach(test IN LISTS tests_${suite})
    list(APPEND filter "${test}")
    math(EXPR taken "${taken} + 1")
    if(taken EQUAL size)
      string(REPLACE ";" ":" joined "${filter}")
      add_entry("${PREFIX}.${suite}.${part}" "${joined}")
      math(EXPR part "${part} + 1")
      set(filter "")
      set(taken 0)
    endif()
  endforeach()
  if(filter)
    string(REPLACE ";" ":" joined "${filter}")
    add_entry("${PREFIX}.${suite}.${part}" "${joined}")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
