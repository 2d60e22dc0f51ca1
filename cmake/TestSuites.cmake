# One ctest case per test suite of a test program: `test_<folder>
# --gtest_filter=<Suite>.*` runs the suite's tests in one process.  A process
# of the sanitizer build takes about 0.15 s to start (the sanitizers' set-up
# of a program of this size), as long as a typical test runs; a process per
# test spent nearly half of ctest's time starting.  The case is named after
# the suite; its limit is KV_TEST_SECONDS_A_TEST per test, at most 30
# minutes, so that a test that never ends fails its case by name well within
# the run's own limit.  The case's limit is in its environment as
# KV_TEST_TIME_LIMIT: the tests' waits on the programs they start last until
# shortly before it (tests/support/test_env.h).
#
# The suites are read from the program (--gtest_list_tests) when ctest
# starts and the program is newer than their list, as gtest_discover_tests
# does in its PRE_TEST mode (cmake/TestSuitesList.cmake).
set(KV_TEST_SECONDS_A_TEST 300)
set(KV_TEST_CASE_SECONDS_MAX 1800)

function(kv_add_test_suites target)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(kv_program [==[$<TARGET_FILE:${target}>]==])
set(kv_suite_list [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(kv_working_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(kv_seconds_a_test ${KV_TEST_SECONDS_A_TEST})
set(kv_case_seconds_max ${KV_TEST_CASE_SECONDS_MAX})
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuitesList.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
