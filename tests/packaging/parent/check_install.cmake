# Installs the parent's build BUILD, in its configuration CONFIG (if any), and fails where the
# install fails or brings any file: the part installs nothing of its own into the parent's install.
# Given COMPONENT_FILES, the part's tests are on: its ObjectDemos_Development component, installed
# alone, must then hold each of those files, relative to the prefix, as the part's tests read them.
#   cmake -DBUILD=FOLDER -DCONFIG=NAME [-DCOMPONENT_FILES=LIST] -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
set(config)
if(CONFIG)
    set(config --config ${CONFIG})
endif()

# Installs the component given, or everything, into a new PREFIX and sets VAR to its files.
function(install_into prefix var)
    file(REMOVE_RECURSE ${prefix})
    execute_process(
        COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} ${config} ${ARGN}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "${log}The parent's install ${ARGN} fails (above)")
    endif()
    file(
        GLOB_RECURSE files
        LIST_DIRECTORIES false
        RELATIVE ${prefix}
        ${prefix}/*)
    set(${var} "${files}" PARENT_SCOPE)
endfunction()

install_into(${BUILD}/installed files)
if(files)
    list(JOIN files "\n  " files)
    message(SEND_ERROR "The parent's install brings files of the part:\n  ${files}")
endif()

if(COMPONENT_FILES)
    install_into(${BUILD}/component files --component ObjectDemos_Development)
    foreach(file IN LISTS COMPONENT_FILES)
        if(NOT file IN_LIST files)
            message(SEND_ERROR "With the part's tests on, its Development component lacks ${file}")
        endif()
    endforeach()
endif()
