# Common compile settings for every target of the project.
add_library(tk_options INTERFACE)
target_compile_options(tk_options INTERFACE
  -Wall -Wextra -Werror -Wno-unused-parameter)
# g++ 12 reports false -Wrestrict and -Wstringop-overflow hits inside
# std::string at -O2/-O3 (a known fault of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tk_options INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
if(TK_SANITIZE)
  target_compile_options(tk_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(tk_options INTERFACE -fsanitize=address,undefined)
endif()

# Shared libraries must resolve every symbol at link time, except in the
# fuzz build, where clang leaves the sanitizer runtime to the program.
if(TK_FUZZ)
  set(TK_NO_UNDEFINED "")
else()
  set(TK_NO_UNDEFINED "-Wl,--no-undefined")
endif()

# tk_add_library(name STATIC|SHARED sources... [LIBS libs...])
function(tk_add_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE tk_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# tk_add_test_suite(name SOURCES ... LIBS ...): one gtest executable per folder.
function(tk_add_test_suite name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${A_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tk_options)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  include(GoogleTest)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "TK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tk_add_com_server(name SOURCES ... LIBS ...): an in-process COM server, a
# loadable module with the four entry points. Its copies of the static
# libraries stay private to it, and nothing in it is GNU-unique, so that it
# can be unloaded again.
function(tk_add_com_server name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tk_com ${A_LIBS} tk_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()
