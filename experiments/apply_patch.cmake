# Writes OUTPUT as the file ORIGINAL with the patch PATCH applied by the program PATCH_PROGRAM,
# exactly: without fuzz, so that a patch whose context lines no longer match its file fails,
# naming both, and leaves no OUTPUT behind (an OUTPUT of an earlier run is removed). A patch that
# fits is applied to a file beside OUTPUT, which is then renamed.
# Usage: cmake -DPATCH_PROGRAM=PATH -DORIGINAL=FILE -DPATCH=FILE -DOUTPUT=FILE -P apply_patch.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable IN ITEMS PATCH_PROGRAM ORIGINAL PATCH OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "apply_patch.cmake: no ${variable} given")
    endif()
endforeach()

file(REMOVE "${OUTPUT}" "${OUTPUT}.new")
execute_process(
    COMMAND "${PATCH_PROGRAM}" --quiet --fuzz=0 --reject-file=- "--output=${OUTPUT}.new" "${ORIGINAL}" "${PATCH}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE said
    ERROR_VARIABLE said)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.new")
    message(FATAL_ERROR "${PATCH} does not fit ${ORIGINAL} exactly (patch: ${status}):\n${said}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
