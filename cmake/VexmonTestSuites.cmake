# One CTest test per GoogleTest suite of a test program, found by listing the program after each
# link. A process per case would start the program (its sanitizers and Qt) some 800 times; a
# process per suite starts it a fifth as often, and CTest still runs the suites side by side.
# A test is named PROGRAM.SUITE (the program without "vexmon_" and "_test"); run one case with
# the program's own --gtest_filter.
#
#   vexmon_test_suites(TARGET TIMEOUT seconds)

if(CMAKE_SCRIPT_MODE_FILE)
  # After a link: TEST_PROGRAM, TEST_PREFIX, TEST_TIMEOUT, TEST_DIRECTORY and CTEST_FILE come as -D.
  execute_process(COMMAND "${TEST_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} --gtest_list_tests failed (${listed}):\n${listing}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot at the start of the line; its cases follow indented.
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
             "add_test([==[${TEST_PREFIX}.${suite}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${TEST_PREFIX}.${suite}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} "
             "WORKING_DIRECTORY [==[${TEST_DIRECTORY}]==])\n")
    endif()
  endforeach()
  file(WRITE "${CTEST_FILE}" "${content}")
  return()
endif()

set(VEXMON_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vexmon_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  string(REGEX REPLACE "^vexmon_(.*)_test$" "\\1" prefix ${target})
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_PROGRAM=$<TARGET_FILE:${target}> -DTEST_PREFIX=${prefix}
            -DTEST_TIMEOUT=${ARG_TIMEOUT} -DTEST_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -DCTEST_FILE=${ctest_file}
            -P ${VEXMON_TEST_SUITES_SCRIPT}
    VERBATIM)
  # Until the program is built, CTest shows one failing test that says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${ctest_file}]==])\n  include([==[${ctest_file}]==])\nelse()\n"
       "  add_test([==[${prefix}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
