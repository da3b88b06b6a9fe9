# Compiles a file of the running layer as that layer's library sees the headers: what it uses
# of the layers below must be found, and an include of a layer above must be a file not found.
# Run with -DCOMPILER= -DISLAND= -DSOURCES=.
foreach(case downward upward)
    execute_process(
        COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I ${ISLAND} ${SOURCES}/${case}_include.cpp
        RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    set(${case}_status ${status})
    set(${case}_errors "${errors}")
endforeach()
if(NOT downward_status EQUAL 0)
    message(FATAL_ERROR "the layer's own headers and those below it do not build:\n${downward_errors}")
endif()
if(upward_status EQUAL 0)
    message(FATAL_ERROR "an include of a layer above built")
endif()
if(NOT upward_errors MATCHES "checker/judging/judgement.hpp")
    message(FATAL_ERROR "an include of a layer above failed for another reason:\n${upward_errors}")
endif()
