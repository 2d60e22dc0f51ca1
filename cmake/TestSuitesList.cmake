# Run by ctest (cmake/TestSuites.cmake): adds one case per test suite of
# kv_program, from the list kv_suite_list, which is written again from the
# program's own listing when the program or this script is newer.
if(NOT EXISTS "${kv_program}")
    # A program that was not built fails its one case.
    get_filename_component(kv_name "${kv_program}" NAME)
    add_test("${kv_name}_NOT_BUILT" "${kv_name}_NOT_BUILT")
    return()
endif()
if(NOT EXISTS "${kv_suite_list}" OR NOT "${kv_suite_list}" IS_NEWER_THAN "${kv_program}"
   OR NOT "${kv_suite_list}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    # A listing runs no test; one that never ends is stopped at the longest
    # limit of a case, as on a machine too busy for any shorter one.
    execute_process(
        COMMAND "${kv_program}" --gtest_list_tests
        WORKING_DIRECTORY "${kv_working_dir}"
        TIMEOUT ${kv_case_seconds_max}
        OUTPUT_VARIABLE kv_listing
        RESULT_VARIABLE kv_status)
    if(NOT kv_status EQUAL 0)
        message(FATAL_ERROR "Cannot list the tests of ${kv_program} (${kv_status}):\n${kv_listing}")
    endif()
    # A suite line is its name and a dot (a comment may follow); the lines of
    # its tests are indented.  No name holds a semicolon.
    string(REPLACE ";" "," kv_listing "${kv_listing}")
    string(REPLACE "\n" ";" kv_lines "${kv_listing}")
    set(kv_suites "")
    set(kv_counts "")
    foreach(kv_line IN LISTS kv_lines)
        if(kv_line MATCHES "^([^ ]+)\\.( .*)?$")
            list(APPEND kv_suites "${CMAKE_MATCH_1}")
            list(APPEND kv_counts 0)
        elseif(kv_line MATCHES "^  [^ ]" AND NOT kv_suites STREQUAL "")
            list(POP_BACK kv_counts kv_count)
            math(EXPR kv_count "${kv_count} + 1")
            list(APPEND kv_counts ${kv_count})
        endif()
    endforeach()
    set(kv_script "")
    foreach(kv_suite kv_count IN ZIP_LISTS kv_suites kv_counts)
        # kv_seconds_a_test a test, and a suite with a test that never ends
        # fails by name within kv_case_seconds_max.  The tests read the
        # limit (KV_TEST_TIME_LIMIT) to end their waits before it.
        math(EXPR kv_timeout "${kv_seconds_a_test} * ${kv_count}")
        if(kv_timeout GREATER kv_case_seconds_max)
            set(kv_timeout ${kv_case_seconds_max})
        endif()
        string(APPEND kv_script
            "add_test([==[${kv_suite}]==] [==[${kv_program}]==] [==[--gtest_filter=${kv_suite}.*]==])\n"
            "set_tests_properties([==[${kv_suite}]==] PROPERTIES TIMEOUT ${kv_timeout}"
            " ENVIRONMENT KV_TEST_TIME_LIMIT=${kv_timeout}"
            " WORKING_DIRECTORY [==[${kv_working_dir}]==])\n")
    endforeach()
    file(WRITE "${kv_suite_list}" "${kv_script}")
endif()
include("${kv_suite_list}")
