# Run by ctest (through the include file grovix_add_suite_tests writes) when a test program is newer
# than its list of tests: lists the program's cases and writes one add_test per suite, plus one per
# case that needs a process of its own. Each test writes GoogleTest's XML report, from which
# scripts/test names the failing cases and the slowest ones.

# The listing needs no display; the program creates its QApplication only when the tests run.
# ctest reads this file without a project, so it runs under the old policies unless told; the setting
# stays inside this file.
cmake_policy(PUSH)
cmake_policy(SET CMP0012 NEW)

execute_process(COMMAND "${GROVIX_TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${GROVIX_TEST_WORKING_DIR}"
                TIMEOUT 120
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  string(REPLACE "\n" "\n    " listing_errors "${listing_errors}")
  message(FATAL_ERROR "Listing the tests of ${GROVIX_TEST_EXECUTABLE} failed (${result}):\n    ${listing_errors}")
endif()

# Each suite line ("Suite." or "Prefix/Suite/0.  # TypeParam = ...") is followed by its cases, one an
# indented line ("  Case" or "  Case/3  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  string(STRIP "${line}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^ ")
    if(suite STREQUAL "" OR name MATCHES "^DISABLED_" OR suite MATCHES "^(.*/)?DISABLED_")
      continue()
    endif()
    list(APPEND cases_${suite_id} "${name}")
  else()
    string(REGEX REPLACE "\\.$" "" suite "${name}")
    string(MAKE_C_IDENTIFIER "${suite}" suite_id)
    list(APPEND suites "${suite}")
    set(suite_of_${suite_id} "${suite}")
    set(cases_${suite_id} "")
  endif()
endforeach()

# The per-case hang guard from the properties grows with a suite's cases, up to a cap: the slowest
# suite runs about 330 s here, and a hang in any suite must be reported well inside CI's 90 minutes.
set(suite_timeout_cap 1800)
set(properties ${GROVIX_TEST_PROPERTIES})
set(case_timeout 600)
list(FIND properties TIMEOUT timeout_index)
if(timeout_index GREATER_EQUAL 0)
  math(EXPR value_index "${timeout_index} + 1")
  list(GET properties ${value_index} case_timeout)
  list(REMOVE_AT properties ${value_index} ${timeout_index})
endif()

# A suite that keeps several processors busy holds them while it runs, so that a large machine is
# not oversubscribed. On a machine of two or three processors that would leave the others idle through
# the serial parts of every such suite (start-up, program runs, waits for a window): there it shares.
execute_process(COMMAND nproc OUTPUT_VARIABLE online OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE nproc_result ERROR_QUIET)
if(NOT nproc_result EQUAL 0 OR NOT online MATCHES "^[0-9]+$")
  set(online 64)
endif()
math(EXPR processor_cap "${online} / 2")

# ctest starts the costliest tests first, so that the long ones do not end the run alone. The cost is
# a test's measured seconds from SuiteCosts.txt, in tenths, or else its number of cases (about 0.4 s a
# case).
set(cost_file "${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.txt")
if(EXISTS "${cost_file}")
  file(STRINGS "${cost_file}" cost_lines REGEX "^[^#]")
  foreach(cost_line IN LISTS cost_lines)
    if(cost_line MATCHES "^([^ ]+) +([0-9]+)$")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" cost_id)
      math(EXPR cost_of_${cost_id} "${CMAKE_MATCH_2} * 10")
    endif()
  endforeach()
endif()

function(quoted out)
  set(text "")
  foreach(word IN LISTS ARGN)
    string(APPEND text " [==[${word}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(script "# Written by AddSuiteTests.cmake from the cases ${GROVIX_TEST_TARGET} lists; do not edit.\n")
set(test_count 0)
set(case_count 0)
# add_one(<ctest name> <gtest filter> <suites> <number of cases> <single case>)
macro(add_one test_name filter suite_name count single)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" xml_name "${test_name}")
  quoted(command ${GROVIX_TEST_LAUNCHER} "${GROVIX_TEST_EXECUTABLE}" "--gtest_filter=${filter}"
         "--gtest_output=xml:${GROVIX_TEST_XML_DIR}/${xml_name}.xml")
  math(EXPR timeout "${case_timeout} + 120 * (${count} - 1)")
  if(timeout GREATER suite_timeout_cap)
    set(timeout ${suite_timeout_cap})
  endif()
  string(MAKE_C_IDENTIFIER "${test_name}" cost_id)
  if(DEFINED cost_of_${cost_id})
    set(cost ${cost_of_${cost_id}})
  else()
    math(EXPR cost "${count} * 4")
  endif()
  set(test_properties ${properties} TIMEOUT ${timeout} COST ${cost} LABELS "${GROVIX_TEST_TARGET}")
  if(${single})
    # A single case that skips itself shows as skipped; a suite passes when its other cases pass, and
    # scripts/test lists the skipped cases.
    list(APPEND test_properties SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
  set(most 0)
  foreach(member IN ITEMS ${suite_name})
    set(pairs ${GROVIX_TEST_PROCESSORS})
    while(pairs)
      list(POP_FRONT pairs pattern processors)
      if("${member}" MATCHES "^(${pattern})$" AND processors GREATER most)
        set(most ${processors})
      endif()
    endwhile()
  endforeach()
  if(most GREATER processor_cap)
    set(most ${processor_cap})
  endif()
  if(most GREATER 1)
    list(APPEND test_properties PROCESSORS ${most})
  endif()
  quoted(property_words ${test_properties})
  string(APPEND script "add_test([==[${test_name}]==]${command})\n"
                       "set_tests_properties([==[${test_name}]==] PROPERTIES${property_words}"
                       " WORKING_DIRECTORY [==[${GROVIX_TEST_WORKING_DIR}]==])\n")
  math(EXPR test_count "${test_count} + 1")
endmacro()

list(REMOVE_DUPLICATES suites)
# Suites that share something made once per process (a fixture's cached export) run in one process
# of their group: <ctest name> <regex of suites> pairs.
set(groups ${GROVIX_TEST_GROUPS})
set(group_names "")
while(groups)
  list(POP_FRONT groups group_name group_pattern)
  list(APPEND group_names "${group_name}")
  set(group_pattern_${group_name} "${group_pattern}")
  set(group_filter_${group_name} "")
  set(group_excluded_${group_name} "")
  set(group_count_${group_name} 0)
  set(group_suites_${group_name} "")
endwhile()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_id)
  set(together "")
  set(excluded "")
  foreach(case IN LISTS cases_${suite_id})
    math(EXPR case_count "${case_count} + 1")
    set(isolated FALSE)
    foreach(pattern IN LISTS GROVIX_TEST_ISOLATED)
      if("${suite}.${case}" MATCHES "^(${pattern})$")
        set(isolated TRUE)
        break()
      endif()
    endforeach()
    if(isolated)
      add_one("${GROVIX_TEST_TARGET}.${suite}.${case}" "${suite}.${case}" "${suite}" 1 TRUE)
      string(APPEND excluded ":${suite}.${case}")
    else()
      list(APPEND together "${case}")
    endif()
  endforeach()
  list(LENGTH together together_count)
  set(in_group "")
  foreach(group_name IN LISTS group_names)
    if("${suite}" MATCHES "^(${group_pattern_${group_name}})$")
      set(in_group "${group_name}")
      break()
    endif()
  endforeach()
  if(in_group AND together_count GREATER 0)
    string(APPEND group_filter_${in_group} ":${suite}.*")
    string(APPEND group_excluded_${in_group} "${excluded}")
    math(EXPR group_count_${in_group} "${group_count_${in_group}} + ${together_count}")
    list(APPEND group_suites_${in_group} "${suite}")
  elseif(together_count EQUAL 1)
    add_one("${GROVIX_TEST_TARGET}.${suite}.${together}" "${suite}.${together}" "${suite}" 1 TRUE)
  elseif(together_count GREATER 1)
    set(filter "${suite}.*")
    if(excluded)
      string(SUBSTRING "${excluded}" 1 -1 excluded)
      set(filter "${filter}-${excluded}")
    endif()
    add_one("${GROVIX_TEST_TARGET}.${suite}" "${filter}" "${suite}" ${together_count} FALSE)
  endif()
endforeach()

foreach(group_name IN LISTS group_names)
  if(group_count_${group_name} GREATER 0)
    string(SUBSTRING "${group_filter_${group_name}}" 1 -1 filter)
    if(group_excluded_${group_name})
      string(SUBSTRING "${group_excluded_${group_name}}" 1 -1 excluded)
      set(filter "${filter}-${excluded}")
    endif()
    add_one("${GROVIX_TEST_TARGET}.${group_name}" "${filter}" "${group_suites_${group_name}}"
            ${group_count_${group_name}} FALSE)
  endif()
endforeach()

file(WRITE "${GROVIX_CTEST_FILE}" "${script}")

cmake_policy(POP)
