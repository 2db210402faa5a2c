# Runs PROGRAM and fails unless it exits with status 0 and its standard output is the file EXPECTED,
# byte for byte: cmake -DPROGRAM=FILE -DEXPECTED=FILE -P expect_output.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output)
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL "0")
    message(SEND_ERROR "${PROGRAM} exited with status ${status}")
endif()
if(NOT output STREQUAL expected)
    message(SEND_ERROR "${PROGRAM} printed\n${output}which is not ${EXPECTED}:\n${expected}")
endif()
