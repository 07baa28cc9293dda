# Helpers shared by every folder of the build.

# Rebuilds of an unchanged file come from ccache when the machine has it (scripts/setup.sh sets its base
# directory, so that clones in other places share the cache). The test programs' precompiled header (below)
# is cached too: ccache then hashes the header itself, not its time stamps, and lets its macros differ from
# the ones the compilations define.
find_program(ORVANNE_CCACHE ccache)
if(ORVANNE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(orvanne_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                          ${ORVANNE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${orvanne_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${orvanne_launcher})
endif()

add_library(orvanne_warnings INTERFACE)
target_compile_options(orvanne_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(ORVANNE_WERROR)
  target_compile_options(orvanne_warnings INTERFACE -Werror)
endif()

if(ORVANNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(orvanne_add_folder folder)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${folder})
  endif()
endfunction()

# orvanne_library(<name> [DEPENDS <target>...] [PRIVATE_DEPENDS <target>...])
# A static library of every *.cpp in the calling folder except main.cpp (a program's entry).
# Headers are included as "folder/file.hpp" relative to src/.
function(orvanne_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE orvanne_warnings ${ARG_PRIVATE_DEPENDS})
endfunction()

# The test programs' heavy headers (GoogleTest and the standard headers the tests use most), compiled once for
# all of them: every test program reuses this target's precompiled header, so its flags are theirs. Made once,
# by the top CMakeLists.txt.
function(orvanne_test_header)
  add_library(orvanne_test_header OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_header.cpp)
  orvanne_test_code_flags(orvanne_test_header)
  target_precompile_headers(orvanne_test_header PRIVATE
    <gtest/gtest.h> <algorithm> <array> <cstdint> <filesystem> <fstream> <functional> <memory> <optional>
    <string> <vector>)
endfunction()

# The code of the tests, of their support and of the benchmarks, as opposed to the code they test or measure:
# with ORVANNE_QUICK_TEST_CODE it is compiled unoptimised. Test code is mostly assertions over GoogleTest's
# templates, which take most of the build's time when optimised, and the test build only compiles the
# benchmarks, to keep them compiling; the code under test keeps the build type's optimisation.
function(orvanne_quick_code target)
  target_link_libraries(${target} PRIVATE orvanne_warnings)
  if(ORVANNE_QUICK_TEST_CODE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# What the test programs' own code is compiled with, the precompiled header's target included.
function(orvanne_test_code_flags target)
  target_link_libraries(${target} PRIVATE GTest::gtest)
  orvanne_quick_code(${target})
  if(ORVANNE_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache sees which precompiled header a compilation reads only when g++ names it in the preprocessed text.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# Every test gets a time limit, so that a hung test fails instead of stopping the suite: seconds, for one test.
set(orvanne_test_timeout 60)
set(orvanne_serial_test_timeout 120)

# orvanne_tests(<name> [DEPENDS <target>...] [SERIAL_SUITES <suite>...])
# One GoogleTest program of every *.cpp in the calling folder, registered with CTest. The tests of the
# SERIAL_SUITES keep pace with a real device on the host's clock: CTest runs each of them alone, so the rest
# of the suite, run in parallel, cannot starve them.
function(orvanne_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SERIAL_SUITES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  orvanne_test_code_flags(${name})
  target_precompile_headers(${name} REUSE_FROM orvanne_test_header)
  set(discovery TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # What a test keeps in the user's cache (the transforms' wisdom) goes into the build tree, never the home.
  set(properties ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  if(ARG_SERIAL_SUITES)
    list(TRANSFORM ARG_SERIAL_SUITES APPEND ".*" OUTPUT_VARIABLE serial)
    list(JOIN serial ":" serial)
    gtest_discover_tests(${name} ${discovery} TEST_FILTER "-${serial}"
                         PROPERTIES ${properties} TIMEOUT ${orvanne_test_timeout})
    gtest_discover_tests(${name} ${discovery} TEST_FILTER "${serial}"
                         PROPERTIES ${properties} RUN_SERIAL TRUE TIMEOUT ${orvanne_serial_test_timeout})
  else()
    gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties} TIMEOUT ${orvanne_test_timeout})
  endif()
endfunction()

# orvanne_benchmark(<name> SOURCES <file>... [DEPENDS <target>...])
function(orvanne_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  orvanne_quick_code(${name})
endfunction()

# The installed layout: programs in bin, manual pages in man1, the documents in share/doc/orvanne.
include(GNUInstallDirs)
find_program(ORVANNE_SCDOC scdoc REQUIRED)

# orvanne_program(<target>)
# Makes an executable one of the installed programs. It goes to bin with its Tab completion
# (packaging/orvanne.bash: it reads the options from the program's --help) and links the version
# (version/version.hpp, what its --version prints after its name). Its manual page is man/<target>.1.scd in scdoc's format, made by
# the build into <build>/man/<target>.1 (read it with man -l) and installed gzipped in man1. With the tests, the
# page is held against the program (tests/install/check_manual.sh): the options `<target> --help` lists and
# the option items of the page must be the same, and `<target> --version` must give the project's version.
function(orvanne_program target)
  target_link_libraries(${target} PRIVATE orvanne_version)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # bash-completion loads a command's completion from the file of its name; one script serves every program.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvanne.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${target})

  set(source ${PROJECT_SOURCE_DIR}/man/${target}.1.scd)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${target} is installed, so it needs its manual page ${source}")
  endif()
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${ORVANNE_SCDOC} -DSOURCE=${source} -DPAGE=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake
    COMMENT "Writing the manual page ${target}(1)"
    VERBATIM)
  add_custom_target(${target}_manual ALL DEPENDS ${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  if(ORVANNE_TESTS)
    add_test(NAME ${target}_manual
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_manual.sh $<TARGET_FILE:${target}> ${source}
                     ${PROJECT_VERSION})
    set_tests_properties(${target}_manual PROPERTIES TIMEOUT ${orvanne_test_timeout})
  endif()
endfunction()
