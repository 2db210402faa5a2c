# Empties the scratch folder of a test before its run and makes its tmp/ and home/, which the test
# is given as TMPDIR and HOME: cmake -DSCRATCH=FOLDER -P FreshScratch.cmake
if(NOT SCRATCH)
    message(FATAL_ERROR "no scratch folder given")
endif()
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/tmp" "${SCRATCH}/home")
