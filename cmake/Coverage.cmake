# The coverage target: once the tests have run in a build with OBJECTDEMOS_COVERAGE, gcovr reports
# the line and branch coverage of the product folders, the branches that g++ adds for exceptions
# left out: on the terminal, a table of each file's lines and one of its branches, and in
# coverage/index.html, a page a file with each line marked. It reads the counters and deletes them,
# so that each report is of the test runs since the last one. There is no threshold: the report
# shows, it does not judge.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(
        FATAL_ERROR "OBJECTDEMOS_COVERAGE needs g++, whose gcov gcovr reads; this build uses ${CMAKE_CXX_COMPILER_ID}")
endif()
find_program(OBJECTDEMOS_GCOVR gcovr)
# The gcov of the build's own g++, whose counters it reads.
string(REGEX MATCH "^[0-9]+" _objectdemos_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
find_program(OBJECTDEMOS_GCOV NAMES gcov-${_objectdemos_gcc_major} gcov)
if(NOT OBJECTDEMOS_GCOVR OR NOT OBJECTDEMOS_GCOV)
    message(FATAL_ERROR "OBJECTDEMOS_COVERAGE needs gcovr (Debian package gcovr) and the gcov of g++ "
                        "${_objectdemos_gcc_major} (Debian package gcc-${_objectdemos_gcc_major})")
endif()

set(_objectdemos_coverage_filters)
string(REGEX REPLACE "[][.*^$+?(){}|\\]" "\\\\\\0" _objectdemos_source_pattern "${PROJECT_SOURCE_DIR}")
# The product folders, taken from the programs: the folder of each program's target and of each of
# the project's targets that it links, but the top, whose targets carry the options alone.
set(_objectdemos_pending ${OBJECTDEMOS_PROGRAMS})
set(_objectdemos_seen)
set(_objectdemos_folders)
while(_objectdemos_pending)
    list(POP_FRONT _objectdemos_pending _objectdemos_target)
    if(NOT TARGET ${_objectdemos_target})
        continue()
    endif()
    get_target_property(_objectdemos_aliased ${_objectdemos_target} ALIASED_TARGET)
    if(_objectdemos_aliased)
        set(_objectdemos_target ${_objectdemos_aliased})
    endif()
    if(_objectdemos_target IN_LIST _objectdemos_seen)
        continue()
    endif()
    list(APPEND _objectdemos_seen ${_objectdemos_target})
    get_target_property(_objectdemos_folder ${_objectdemos_target} SOURCE_DIR)
    if(NOT _objectdemos_folder STREQUAL PROJECT_SOURCE_DIR)
        list(APPEND _objectdemos_folders ${_objectdemos_folder})
    endif()
    foreach(_objectdemos_property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(_objectdemos_links ${_objectdemos_target} ${_objectdemos_property})
        if(_objectdemos_links)
            list(APPEND _objectdemos_pending ${_objectdemos_links})
        endif()
    endforeach()
endwhile()
list(REMOVE_DUPLICATES _objectdemos_folders)
list(SORT _objectdemos_folders)
foreach(_objectdemos_folder IN LISTS _objectdemos_folders)
    file(RELATIVE_PATH _objectdemos_folder ${PROJECT_SOURCE_DIR} ${_objectdemos_folder})
    list(APPEND _objectdemos_coverage_filters --filter "${_objectdemos_source_pattern}/${_objectdemos_folder}/")
endforeach()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/coverage)
set(_objectdemos_coverage_data ${PROJECT_BINARY_DIR}/coverage/coverage.json)
add_custom_target(
    coverage
    COMMAND
        ${OBJECTDEMOS_GCOVR} --root ${PROJECT_SOURCE_DIR} --object-directory ${PROJECT_BINARY_DIR} --gcov-executable
        ${OBJECTDEMOS_GCOV} ${_objectdemos_coverage_filters} --exclude-throw-branches --delete --json
        ${_objectdemos_coverage_data}
    COMMAND ${OBJECTDEMOS_GCOVR} --root ${PROJECT_SOURCE_DIR} --add-tracefile ${_objectdemos_coverage_data}
            --html-details ${PROJECT_BINARY_DIR}/coverage/index.html --txt
    COMMAND ${OBJECTDEMOS_GCOVR} --root ${PROJECT_SOURCE_DIR} --add-tracefile ${_objectdemos_coverage_data} --txt
            --branches --print-summary
    COMMAND ${CMAKE_COMMAND} -E echo "Each file's lines and branches: ${PROJECT_BINARY_DIR}/coverage/index.html"
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Reporting the line and branch coverage of the product folders"
    USES_TERMINAL VERBATIM)
