# Helpers shared by the deliverables' CMakeLists.

find_package(GTest REQUIRED)
include(GoogleTest)
if(QUOTARIS_BENCH)
  find_package(benchmark REQUIRED)
endif()

# A fuzzing tree (clang, QUOTARIS_FUZZ): every library carries the coverage instrumentation
# libFuzzer steers by, so it explores the parsers in the libraries, not only the targets' own lines.
if(QUOTARIS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/fuzz-targets)

# Include roots. Sources include each other as "<folder>/<File>.h" from the source root, but a
# target sees only the folders of the libraries it links: each library has an include root in the
# build tree holding a link <folder> -> the source folder, and that root is its public include
# directory. Remade at every configure.
set(HOUSE_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)
file(REMOVE_RECURSE ${HOUSE_INCLUDE_ROOTS})

# house_include_root(<target> FOLDERS <folder>... [EXCLUDE <sub-folder>...] [PRIVATE])
# Gives the target an include root with a link to each folder (paths from the source root, e.g.
# tools/quotesim). A folder with sub-folders in EXCLUDE (libraries of their own, such as
# platform/webview) becomes a real folder linking each of its entries but those. PRIVATE: for a
# program (tests, benchmarks), which exports nothing.
function(house_include_root target)
  cmake_parse_arguments(H "PRIVATE" "" "FOLDERS;EXCLUDE" ${ARGN})
  set(root ${HOUSE_INCLUDE_ROOTS}/${target})
  foreach(folder ${H_FOLDERS})
    set(src ${CMAKE_SOURCE_DIR}/${folder})
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(H_EXCLUDE)
      file(MAKE_DIRECTORY ${link})
      file(GLOB entries LIST_DIRECTORIES true RELATIVE ${src} CONFIGURE_DEPENDS ${src}/*)
      foreach(e ${entries})
        if(NOT e IN_LIST H_EXCLUDE)
          file(CREATE_LINK ${src}/${e} ${link}/${e} SYMBOLIC)
        endif()
      endforeach()
    else()
      file(CREATE_LINK ${src} ${link} SYMBOLIC)
    endif()
  endforeach()
  if(H_PRIVATE)
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# house_library(<name> LIBS <deps...> [PRIVATE_LIBS ...] [SUBDIRS ...] [EXCLUDE <sub-folder>...])
# A shared library from the .cpp files at the top of its folder (and the listed sub-folders),
# built with hidden visibility: only what carries the library's export macro is seen outside. Its
# include root holds its folder less the EXCLUDE sub-folders; it sees that and what it links.
function(house_library name)
  cmake_parse_arguments(H "" "" "LIBS;PRIVATE_LIBS;SUBDIRS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sd ${H_SUBDIRS})
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sd}/*.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/${sd}/*.h)
    list(APPEND srcs ${more})
  endforeach()
  add_library(${name} SHARED ${srcs})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILD)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  house_include_root(${name} FOLDERS ${folder} EXCLUDE ${H_EXCLUDE})
  target_link_libraries(${name} PUBLIC ${H_LIBS} PRIVATE ${H_PRIVATE_LIBS})
endfunction()

# The headers nearly every test unit reads: GoogleTest, GoogleMock and the platform's window,
# drawing and message headers (Wnd.h brings Gdi, Input, Menu, MessageBox, Messages, Object,
# AfxString, Geometry, Resources and Threads), compiled once per test program of 10 or more
# units. It spares a unit about 0.7 s (Release) to 1 s (Asan) of parsing and costs 7 to 10 s
# itself, so a smaller program builds faster without it.
set(HOUSE_TEST_PCH
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <chrono> <cstring> <filesystem> <functional> <memory> <string> <thread> <vector>
    [["platform/Wnd.h"]] [["platform/Collections.h"]] [["platform/Conversions.h"]]
    [["platform/Exceptions.h"]] [["platform/FileSystem.h"]] [["platform/Sync.h"]] [["platform/Time.h"]])

# Test units at -Og in every optimised build type: the test bodies are mostly GoogleTest's expanded
# macros, which -O1 and -O3 spend most of a test unit's compile time on; the sanitizers instrument
# them the same, and the code under test keeps the build type's level. In the Release tree a test
# unit takes a fifth to a quarter of its time at -O3.
# ccache takes units built with a precompiled header only with these sloppiness settings.
function(house_test_options target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  get_target_property(units ${target} SOURCES)
  list(FILTER units INCLUDE REGEX "\\.cpp$")
  list(LENGTH units count)
  if(count LESS 10)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${HOUSE_TEST_PCH})
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# house_tests(<name> LIBS <deps...>): one test program from tests/*.cpp, each test a ctest entry.
function(house_tests name)
  cmake_parse_arguments(H "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${H_LIBS} testing GTest::gmock)
  house_test_options(${name}_tests)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# house_bench(<name> LIBS <deps...>): one benchmark program from bench/*.cpp; run by hand.
function(house_bench name)
  cmake_parse_arguments(H "" "" "LIBS" ${ARGN})
  if(NOT QUOTARIS_BENCH)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_bench ${srcs})
  target_link_libraries(${name}_bench PRIVATE ${H_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# house_fuzz(<target> SOURCES <file> LIBS <deps...> CORPUS <dir>): a libFuzzer target when built
# with clang and QUOTARIS_FUZZ; otherwise a plain program that runs each file of the corpus once,
# so CI replays every corpus in every build.
function(house_fuzz target)
  cmake_parse_arguments(H "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(QUOTARIS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The sanitizers too, whatever the build type: a fuzz target without them misses most faults.
    add_executable(${target} ${H_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    # -runs=0: replay the corpus once and stop, as the replay program does.
    set(replay -runs=0)
  else()
    add_executable(${target} ${H_SOURCES} ${CMAKE_SOURCE_DIR}/testing/FuzzReplayMain.cpp)
    set(replay)
  endif()
  target_link_libraries(${target} PRIVATE ${H_LIBS})
  # scripts/fuzz finds each target and its corpus here.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${target}
       CONTENT "$<TARGET_FILE:${target}>\n${H_CORPUS}\n")
  add_test(NAME ${target}_corpus COMMAND ${target} ${replay} ${H_CORPUS})
  set_tests_properties(${target}_corpus PROPERTIES TIMEOUT 600)
endfunction()
