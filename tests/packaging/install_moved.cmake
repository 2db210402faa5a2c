# Installs the component COMPONENT of the build BUILD, in its configuration CONFIG (if any), into
# SCRATCH/installed and moves it to SCRATCH/moved, as a package is moved after its install: nothing
# is left where it was installed, so a file that names the place of the install names nothing.
#   cmake -DBUILD=FOLDER -DCONFIG=NAME -DCOMPONENT=NAME -DSCRATCH=FOLDER -P install_moved.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable IN ITEMS BUILD COMPONENT SCRATCH)
    if(NOT ${variable})
        message(FATAL_ERROR "no ${variable} given")
    endif()
endforeach()
set(config)
if(CONFIG)
    set(config --config ${CONFIG})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/installed ${config} --component ${COMPONENT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${log}The build cannot be installed (above): ${status}")
endif()
file(RENAME ${SCRATCH}/installed ${SCRATCH}/moved)
message(STATUS "${COMPONENT} installed, and moved to ${SCRATCH}/moved")
