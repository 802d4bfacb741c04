# Common compile settings for every target of the project.
add_library(tk_options INTERFACE)
target_compile_options(tk_options INTERFACE
  -Wall -Wextra -Werror -Wno-unused-parameter)
# g++ 12 reports false -Wrestrict and -Wstringop-overflow hits inside
# std::string at -O2/-O3 (a known fault of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tk_options INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
# clang (the fuzz build): the window classes each have their own Create, as
# the framework they stand in for does, so hiding is intended.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(tk_options INTERFACE -Wno-overloaded-virtual)
endif()
if(TK_SANITIZE)
  target_compile_options(tk_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer ${TK_DEBUG_INFO})
  # The product's libraries and modules are optimised lightly in this tree
  # (the sanitizers' own advice): the tests run about twice as fast, and every
  # check stays. Test code keeps -O0.
  set(TK_SANITIZE_PRODUCT_OPT -O1)
  target_link_options(tk_options INTERFACE -fsanitize=address,undefined)
  # Every program gets the sanitizer's defaults as an object of its own (never
  # in a batch with a program's sources, one of which may define its own).
  add_library(tk_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  target_sources(tk_options INTERFACE
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:tk_sanitizer_defaults>>")
endif()

# mold links several times faster than the default linker; the fuzz build
# (clang with its sanitizer runtimes) keeps the default. Each loadable
# segment starts on a page of its own: otherwise mold (1.10) may start the
# read-only-after-relocation range with a thread-local section on a page
# that nothing maps, and the program does not load ("cannot apply
# additional memory protection after relocation").
find_program(TK_MOLD mold)
if(TK_MOLD AND NOT TK_FUZZ)
  add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
endif()

# Every shared library and module resolves every symbol at link time, from
# itself and the libraries it links: a module that leans on its loader for a
# symbol fails its link, not its first call.
set(tk_is_loadable "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
add_link_options("$<${tk_is_loadable}:LINKER:--no-undefined>")

# tk_add_library(name STATIC|SHARED sources... [LIBS libs...])
function(tk_add_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE tk_options)
  target_compile_options(${name} PRIVATE ${TK_SANITIZE_PRODUCT_OPT})
  # Nothing runs at exit: clang refuses a static object with a destructor in
  # the product's libraries (g++ has no such check).
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wexit-time-destructors>)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Each windowed test runs on a virtual X server of its own, so that windowed
# tests run side by side. TK_XDISPLAY_RUN prefixes such a test's command.
set(TK_XDISPLAY_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/xdisplay.sh)
set(TK_XDISPLAY_RUN ${TK_XDISPLAY_SCRIPT} run)

# The one target that makes the test programs' precompiled header: built with
# the options of a test program (a header made with other code-generation
# options would be refused).
function(tk_test_pch_target)
  if(TARGET tk_test_pch)
    return()
  endif()
  add_executable(tk_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(tk_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main tk_options)
  # -pthread and the large-file switch: some test programs take them from
  # their libraries (the window toolkit), and a header precompiled without
  # them is refused where they are given. Both change nothing on 64 bits.
  target_compile_options(tk_test_pch PRIVATE -O0 -pthread)
  target_compile_definitions(tk_test_pch PRIVATE _FILE_OFFSET_BITS=64)
  if(TK_UNITY_TESTS)
    target_compile_options(tk_test_pch PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_precompile_headers(tk_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory>)
endfunction()

# tk_add_test_suite(name [GUI] [CHUNK n] SOURCES ... LIBS ...): one gtest
# executable per folder, one ctest entry per test suite (`<name>.<Suite>`).
# GUI: the suite runs on the shared virtual X server. CHUNK: a suite of more
# than n tests runs as several entries of at most n (`<name>.<Suite>.<k>`).
function(tk_add_test_suite name)
  cmake_parse_arguments(A "GUI" "CHUNK" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${A_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tk_options)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test code itself is never optimised, also in the optimised tree (which is
  # there to run the product's optimised code): it builds several times faster.
  target_compile_options(test_${name} PRIVATE -O0 -pthread)
  target_compile_definitions(test_${name} PRIVATE _FILE_OFFSET_BITS=64)
  # Every test program takes the test framework's headers from one
  # precompiled header instead of making its own.
  tk_test_pch_target()
  target_precompile_headers(test_${name} REUSE_FROM tk_test_pch)
  # Test sources build in batches (one compiler run for several files): the
  # test framework's templates are then made once per batch, which halves
  # the test build. Names at file scope must differ within a test folder;
  # shared helpers go in a header of the folder.
  if(TK_UNITY_TESTS)
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TK_UNITY_TESTS_BATCH})
    # A fixture of a batched file is no longer in "the main file".
    target_compile_options(test_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD OFF)
  endif()

  set(props "ENVIRONMENT [==[TK_SOURCE_DIR=${PROJECT_SOURCE_DIR}]==]")
  # The sanitizer options every test needs are compiled into each program
  # (cmake/sanitizer_defaults.cpp).
  set(executor "")
  if(A_GUI)
    set(executor ${TK_XDISPLAY_RUN})
    # A windowed entry may take long on a loaded machine (the editor under
    # the sanitizer, its display server and window manager share the cores);
    # a program that hangs is found by the fixture's bounded waits, which
    # report its windows and stack and kill it, long before this limit.
    string(APPEND props " TIMEOUT 1500")
  endif()
  set(chunk 0)
  if(A_CHUNK)
    set(chunk ${A_CHUNK})
  endif()
  # The suites are listed when the program is linked; until then ctest shows
  # the program as not built.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
  add_custom_command(TARGET test_${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:test_${name}> -D PREFIX=${name} -D OUT=${suites}
            "-D EXECUTOR=${executor}" "-D PROPS=${props}" -D CHUNK=${chunk} -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    VERBATIM)
  file(WRITE ${include}
    "if(EXISTS [==[${suites}]==])\n"
    "  include([==[${suites}]==])\n"
    "else()\n"
    "  add_test(test_${name}_NOT_BUILT test_${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# tk_add_com_server(name SOURCES ... LIBS ...): an in-process COM server, a
# loadable module with the four entry points. Its copies of the static
# libraries stay private to it, and nothing in it is GNU-unique, so that it
# can be unloaded again.
function(tk_add_com_server name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tk_com ${A_LIBS} tk_options)
  target_compile_options(${name} PRIVATE ${TK_SANITIZE_PRODUCT_OPT})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wexit-time-destructors>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()

# tk_add_test_package(name WXS file [DEFINES var=value...] [QUERIES sql...]):
# an installer package for the tests, built by wixl from a source file and
# changed by msibuild queries where wixl has no attribute for a column.
# ${name}_PATH names the package; the target ${name} builds it.
function(tk_add_test_package name)
  cmake_parse_arguments(A "" "WXS" "DEFINES;QUERIES;DEPENDS" ${ARGN})
  find_program(TK_WIXL wixl REQUIRED)
  find_program(TK_MSIBUILD msibuild REQUIRED)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.msi)
  get_filename_component(wxs_dir ${A_WXS} DIRECTORY)
  set(defines "")
  foreach(d ${A_DEFINES})
    list(APPEND defines -D ${d})
  endforeach()
  set(queries "")
  foreach(q ${A_QUERIES})
    list(APPEND queries COMMAND ${TK_MSIBUILD} ${out} -q ${q})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
    COMMAND ${TK_WIXL} ${defines} -o ${out} ${A_WXS}
    ${queries}
    WORKING_DIRECTORY ${wxs_dir}
    DEPENDS ${A_WXS} ${A_DEPENDS}
    VERBATIM)
  add_custom_target(${name} DEPENDS ${out})
  set(${name}_PATH ${out} PARENT_SCOPE)
endfunction()
