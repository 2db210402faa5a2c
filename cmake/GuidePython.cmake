# The Python that runs the guide's tools: Debian's /usr/bin/python3, which has Debian's modules,
# unless the user names another with -DPython3_EXECUTABLE. Each module the tools import is checked
# here, and every missing one is named with its Debian package in one configure error.
include_guard(GLOBAL)

if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python that runs the guide's tools")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Universal Ctags, which finds the sources' declarations and definitions by name for the pages.
find_program(OBJECTDEMOS_CTAGS ctags-universal)

# Fails the configure, naming each module of the list that the guide's Python cannot import, with
# the Debian package that tools/requirements.txt gives for it.
function(objectdemos_require_guide_modules)
    set(missing)
    foreach(module IN LISTS ARGN)
        execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${module}" RESULT_VARIABLE status
            OUTPUT_QUIET ERROR_QUIET)
        if(NOT status EQUAL 0)
            objectdemos_debian_package(/usr/lib/python3/dist-packages/${module}/__init__.py package)
            list(APPEND missing "${module} (Debian package ${package})")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "The guide's tools need Python modules that ${Python3_EXECUTABLE} lacks: ${missing}. "
            "Install them, or configure with -DOBJECTDEMOS_BUILD_TESTS=OFF.")
    endif()
endfunction()
