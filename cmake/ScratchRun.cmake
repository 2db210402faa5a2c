# Runs a test's COMMAND in a folder of this run's own, RUNS/run-N, N one more than the last run's, so
# that two test runs at once on one build tree never share a file: its tmp/ and home/ are the
# command's TMPDIR and HOME, it is the command's working directory, and every @OBJECTDEMOS_RUN@ in
# an argument is replaced by it. BEFORE, a command and its arguments as a list, runs first in the
# same way, and COMMAND only where it succeeds. The folder stays there to be looked at: each run
# removes the folders of the finished runs before it but the last two, so that the last three runs'
# are kept, and leaves alone those of the runs still going on, each of which holds the lock of its
# folder while it runs.
#   cmake -DRUNS=FOLDER [-DBEFORE=COMMAND;ARGUMENT...] -P ScratchRun.cmake -- COMMAND [ARGUMENT...]
cmake_minimum_required(VERSION 3.25)
if(NOT RUNS)
    message(FATAL_ERROR "no folder of runs given")
endif()
# The finished runs before this one whose folders are kept.
set(kept_before 2)

# The arguments after --, each one element of the list, its semicolons escaped.
set(command)
set(dashes_at -1)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
    if(dashes_at GREATER_EQUAL 0)
        string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${index}}")
        list(APPEND command "${argument}")
    elseif(CMAKE_ARGV${index} STREQUAL "--")
        set(dashes_at ${index})
    endif()
endforeach()
if(command STREQUAL "")
    message(FATAL_ERROR "no command given after --")
endif()

# Makes the folder of a new run, locked until this process ends, and sets VAR to it; removes the
# finished runs' folders but the last kept_before. The folder of runs is locked meanwhile, so that two
# runs that start at once take two numbers, and neither removes the other's new folder.
function(objectdemos_new_run var)
    file(MAKE_DIRECTORY ${RUNS})
    file(
        LOCK ${RUNS} DIRECTORY
        GUARD FUNCTION
        TIMEOUT 600
        RESULT_VARIABLE locked)
    if(NOT locked EQUAL 0)
        message(FATAL_ERROR "The folder of runs ${RUNS} cannot be locked: ${locked}")
    endif()
    file(
        GLOB runs
        LIST_DIRECTORIES true
        RELATIVE ${RUNS}
        ${RUNS}/run-*)
    list(FILTER runs INCLUDE REGEX "^run-[0-9]+$")
    list(SORT runs COMPARE NATURAL)
    set(number 1)
    set(finished)
    foreach(run IN LISTS runs)
        string(REGEX REPLACE "^run-" "" number "${run}")
        math(EXPR number "${number} + 1")
        # A run still going on holds its folder's lock; a finished one's is free.
        file(
            LOCK ${RUNS}/${run} DIRECTORY
            GUARD FUNCTION
            TIMEOUT 0
            RESULT_VARIABLE free)
        if(free EQUAL 0)
            list(APPEND finished ${run})
        endif()
    endforeach()
    list(LENGTH finished count)
    math(EXPR count "${count} - ${kept_before}")
    if(count GREATER 0)
        list(SUBLIST finished 0 ${count} old)
        foreach(run IN LISTS old)
            file(REMOVE_RECURSE ${RUNS}/${run})
        endforeach()
    endif()
    set(run ${RUNS}/run-${number})
    file(MAKE_DIRECTORY ${run}/tmp ${run}/home)
    file(LOCK ${run} DIRECTORY GUARD PROCESS RESULT_VARIABLE locked)
    if(NOT locked EQUAL 0)
        message(FATAL_ERROR "The folder of the run ${run} cannot be locked: ${locked}")
    endif()
    set(${var} ${run} PARENT_SCOPE)
endfunction()

# Runs the command of the list named VAR, its arguments' @OBJECTDEMOS_RUN@ replaced by the folder RUN,
# there, and fails where it fails.
function(objectdemos_run_in run var)
    set(resolved)
    foreach(argument IN LISTS ${var})
        string(REPLACE "@OBJECTDEMOS_RUN@" "${run}" argument "${argument}")
        string(REPLACE ";" "\\;" argument "${argument}")
        list(APPEND resolved "${argument}")
    endforeach()
    execute_process(COMMAND ${resolved} WORKING_DIRECTORY ${run} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        list(GET ${var} 0 program)
        message(FATAL_ERROR "${program} failed: ${status}")
    endif()
endfunction()

objectdemos_new_run(run)
message(STATUS "This run's folder: ${run}")
set(ENV{TMPDIR} ${run}/tmp)
set(ENV{HOME} ${run}/home)
if(NOT BEFORE STREQUAL "")
    objectdemos_run_in(${run} BEFORE)
endif()
objectdemos_run_in(${run} command)
