# One CTest test per GoogleTest suite: the cases of a suite run in one process (each process starts
# Qt, a display connection and the program's set-up, about half a second), and only the cases that
# need a process of their own get one. The cases are listed when ctest starts (inside xvfb-run, never
# at build time) and again whenever the test program is newer than the list, so new files and suites
# are picked up without a change here.
#
# grovix_add_suite_tests(<target>
#   [WORKING_DIRECTORY <dir>] [PROPERTIES <ctest properties of every test>...]
#   [LAUNCHER <command>...]      runs each test process through the command (own-display)
#   [ISOLATED <regex>...]        cases ("Suite.Case") that run in a process of their own
#   [PROCESSORS <regex> <n>...]  suites ("Suite") whose cases keep <n> processors busy
#   [GROUPS <name> <regex>...]   suites that share what a fixture makes once per process run in one
#                                process, the test <target>.<name>)
set(_grovix_suite_tests_script "${CMAKE_CURRENT_LIST_DIR}/AddSuiteTests.cmake")
set(_grovix_suite_costs "${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.txt")

function(grovix_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 "" "" "WORKING_DIRECTORY" "PROPERTIES;ISOLATED;PROCESSORS;GROUPS;LAUNCHER")
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${base}_tests.cmake\" OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN [==[${_grovix_suite_tests_script}]==] OR\n"
    "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN [==[${_grovix_suite_costs}]==])\n"
    "    set(GROVIX_TEST_TARGET [==[${target}]==])\n"
    "    set(GROVIX_TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(GROVIX_TEST_WORKING_DIR [==[${_WORKING_DIRECTORY}]==])\n"
    "    set(GROVIX_TEST_PROPERTIES [==[${_PROPERTIES}]==])\n"
    "    set(GROVIX_TEST_ISOLATED [==[${_ISOLATED}]==])\n"
    "    set(GROVIX_TEST_PROCESSORS [==[${_PROCESSORS}]==])\n"
    "    set(GROVIX_TEST_GROUPS [==[${_GROUPS}]==])\n"
    "    set(GROVIX_TEST_LAUNCHER [==[${_LAUNCHER}]==])\n"
    "    set(GROVIX_TEST_XML_DIR [==[${CMAKE_BINARY_DIR}/Testing/gtest]==])\n"
    "    set(GROVIX_CTEST_FILE [==[${base}_tests.cmake]==])\n"
    "    include([==[${_grovix_suite_tests_script}]==])\n"
    "  endif()\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
