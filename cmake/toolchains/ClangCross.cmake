# What the toolchain files of this folder share: a build for a Linux processor other than the
# host's, compiled by clang++ for OBJECTDEMOS_TARGET against Debian's cross libraries in
# /usr/OBJECTDEMOS_TARGET, linked by that triple's binutils, and run under qemu-user, which CTest
# and run-demos put before every program (CMAKE_CROSSCOMPILING_EMULATOR). A toolchain file sets
# OBJECTDEMOS_TARGET and CMAKE_SYSTEM_PROCESSOR, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(OBJECTDEMOS_TARGET_ROOT /usr/${OBJECTDEMOS_TARGET})
string(REGEX REPLACE "-.*$" "" _objectdemos_machine "${OBJECTDEMOS_TARGET}")

# Every file that the build needs and the Debian package that brings it, as tools/requirements.txt
# lists them, named in one error where any is missing, before the compiler is tried.
include(${CMAKE_CURRENT_LIST_DIR}/../DebianPackage.cmake)
set(_objectdemos_missing)
foreach(_objectdemos_needed IN ITEMS ${OBJECTDEMOS_TARGET_ROOT}/include/c++/12/iostream ${OBJECTDEMOS_TARGET}-ld
                                     qemu-${_objectdemos_machine})
    objectdemos_debian_package(${_objectdemos_needed} _objectdemos_package)
    if(IS_ABSOLUTE ${_objectdemos_needed})
        set(_objectdemos_found ${_objectdemos_needed})
        if(NOT EXISTS ${_objectdemos_needed})
            set(_objectdemos_found "")
        endif()
    else()
        find_program(_objectdemos_found_${_objectdemos_package} ${_objectdemos_needed} NO_CACHE)
        set(_objectdemos_found ${_objectdemos_found_${_objectdemos_package}})
    endif()
    if(NOT _objectdemos_found)
        list(APPEND _objectdemos_missing "${_objectdemos_needed} (Debian package ${_objectdemos_package})")
    endif()
endforeach()
if(_objectdemos_missing)
    list(JOIN _objectdemos_missing ", " _objectdemos_missing)
    message(FATAL_ERROR "A build for ${OBJECTDEMOS_TARGET} needs what is missing here: ${_objectdemos_missing}.")
endif()

# The user's compiler, where the cache names one, is kept; clang++ is the one that needs no cross
# compiler of its own, only the target's libraries.
if(NOT DEFINED CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER clang++)
endif()
set(CMAKE_CXX_COMPILER_TARGET ${OBJECTDEMOS_TARGET})
# Libraries, headers and packages of the target come from its root alone; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${OBJECTDEMOS_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# qemu-user loads the programs' dynamic loader and libraries from the target's root.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${_objectdemos_machine} -L ${OBJECTDEMOS_TARGET_ROOT})
endif()
