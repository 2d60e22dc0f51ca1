# The ctest case of one fuzz target's replay (replay_main.cpp):
#
#   cmake -DPROGRAM=<target> -DINPUTS=<folder-or-file>[;...] -P replay_case.cmake
#
# runs the replay over the inputs, echoing what it says, and passes only
# when all of these hold: the replay ended with status 0; its last line is
# its closing line, "<target>: ran N inputs"; and nothing it said is a
# sanitizer's report (kept as a finding even where a check was left
# recoverable and the program ended well).  ctest alone cannot ask for
# both a line and a status: a pass expression makes it ignore the status,
# so an input that prints the closing line and then ends the program
# would pass there.  The replay has no time limit of its own: a replay
# that never ends meets the case's limit, and what it said until then,
# echoed as it comes, ends with the line naming the input under way.
if(NOT DEFINED PROGRAM OR NOT DEFINED INPUTS)
    message(FATAL_ERROR "usage: cmake -DPROGRAM=<target> -DINPUTS=<folder-or-file> -P replay_case.cmake")
endif()
execute_process(COMMAND ${PROGRAM} ${INPUTS}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE said ERROR_VARIABLE said
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
get_filename_component(name ${PROGRAM} NAME)
set(faults)
if(NOT status STREQUAL "0")
    list(APPEND faults "the replay ended with ${status}, not status 0")
endif()
if(NOT said MATCHES "(^|\n)${name}: ran [0-9]+ inputs?\n$")
    list(APPEND faults "its last line is not its closing line \"${name}: ran N inputs\"")
endif()
if(said MATCHES "runtime error:|ERROR: [A-Za-z]*Sanitizer")
    list(APPEND faults "a sanitizer reported a finding")
endif()
if(faults)
    list(JOIN faults "; " why)
    message(NOTICE "${name}: the replay case fails: ${why}")
    message(FATAL_ERROR "failed")
endif()
