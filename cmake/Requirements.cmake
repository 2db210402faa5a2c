# What the project's tools need, found once for every folder: the Debian package of each tool, as
# tools/requirements.txt lists it, and the Python that runs the tools.
include_guard(DIRECTORY)

# Each tool's Debian package: objectdemos_debian_package(FILE OUT).
include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)

# The Python of the project's tools is Debian's, which brings Debian's modules, and not whichever
# python3 comes first on PATH, where a version manager's shim may lack them; the user's own
# -DPython3_EXECUTABLE, or a parent project's, wins.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python that runs the project's tools")
endif()
find_package(Python3 COMPONENTS Interpreter)
set(OBJECTDEMOS_PYTHON3 "")
if(Python3_Interpreter_FOUND)
    set(OBJECTDEMOS_PYTHON3 ${Python3_EXECUTABLE})
endif()

# Fails the configure unless the project's Python imports every MODULE given, naming each one it
# lacks with the Debian package that tools/requirements.txt gives for the module's folder in
# Debian's dist-packages (/usr/lib/python3/dist-packages/MODULE/__init__.py).
# Usage: objectdemos_require_python_modules(MODULE...)
function(objectdemos_require_python_modules)
    if(NOT Python3_Interpreter_FOUND)
        objectdemos_debian_package(python3 package)
        message(FATAL_ERROR "The project's tools need Python 3, which is missing here (Debian package ${package}).")
    endif()
    set(missing)
    foreach(module IN LISTS ARGN)
        execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${module}" RESULT_VARIABLE status OUTPUT_QUIET
                                                                                                   ERROR_QUIET)
        if(NOT status EQUAL 0)
            objectdemos_debian_package(/usr/lib/python3/dist-packages/${module}/__init__.py package)
            list(APPEND missing "${module} (Debian package ${package})")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "The project's tools need Python modules that ${Python3_EXECUTABLE} lacks: ${missing}. "
                            "Install them, or name another Python with -DPython3_EXECUTABLE.")
    endif()
endfunction()
