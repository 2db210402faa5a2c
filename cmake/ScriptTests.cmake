# What the tests of tests/ and of the guide in docs/ share: the tools their scripts run, found once,
# and the registration of a script test that is given them.
include_guard(DIRECTORY)

find_program(OBJECTDEMOS_STRACE strace)
find_program(OBJECTDEMOS_PRLIMIT prlimit)
find_program(OBJECTDEMOS_PKG_CONFIG pkg-config)
# The guide's layout is read from binutils' dump of the debug information, which llvm-readelf,
# what a clang build finds as its readelf, does not write; the constructors' machine code from
# binutils' objdump, for the same reason.
find_program(OBJECTDEMOS_DWARF_READELF readelf)
find_program(OBJECTDEMOS_OBJDUMP objdump)
# The experiments read every object a GCC or clang build writes with binutils' nm, and demangle
# and run programs on a pseudo-terminal with these.
find_program(OBJECTDEMOS_BINUTILS_NM nm)
find_program(OBJECTDEMOS_CXXFILT c++filt)
find_program(OBJECTDEMOS_SCRIPT script)
find_program(OBJECTDEMOS_DOT dot)
find_program(OBJECTDEMOS_GDB gdb)
# The Python of the project's tools is Debian's, which brings Debian's modules, and not whichever
# python3 comes first on PATH, where a version manager's shim may lack them; the user's own
# -DPython3_EXECUTABLE, or a parent project's, wins.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python that runs the project's tools")
endif()
find_package(Python3 COMPONENTS Interpreter)
set(OBJECTDEMOS_PYTHON3 ${Python3_EXECUTABLE})
# The vtables and the layout are measured with both compilers, whichever one builds the project.
find_program(OBJECTDEMOS_GXX g++)
find_program(OBJECTDEMOS_CLANGXX clang++)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(OBJECTDEMOS_GXX ${CMAKE_CXX_COMPILER})
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(OBJECTDEMOS_CLANGXX ${CMAKE_CXX_COMPILER})
endif()

# The tools as every script test is given them, CMake's own among them: a script runs the cmake
# and ctest that made the build, whatever PATH finds.
set(OBJECTDEMOS_TOOL_ENV
    "OBJECTDEMOS_CMAKE=${CMAKE_COMMAND}"
    "OBJECTDEMOS_CTEST=${CMAKE_CTEST_COMMAND}"
    "OBJECTDEMOS_SCRIPT=${OBJECTDEMOS_SCRIPT}"
    "OBJECTDEMOS_NM=${CMAKE_NM}"
    "OBJECTDEMOS_READELF=${CMAKE_READELF}"
    "OBJECTDEMOS_STRACE=${OBJECTDEMOS_STRACE}"
    "OBJECTDEMOS_PRLIMIT=${OBJECTDEMOS_PRLIMIT}"
    "OBJECTDEMOS_DWARF_READELF=${OBJECTDEMOS_DWARF_READELF}"
    "OBJECTDEMOS_OBJDUMP=${OBJECTDEMOS_OBJDUMP}"
    "OBJECTDEMOS_PYTHON=${OBJECTDEMOS_PYTHON3}"
    "OBJECTDEMOS_DOT=${OBJECTDEMOS_DOT}"
    "OBJECTDEMOS_GDB=${OBJECTDEMOS_GDB}")

# Registers a test of a check script, given the tools, the tests' script environment (the global
# property OBJECTDEMOS_SCRIPT_ENV, which tests/ sets for every folder) and its own ENVIRONMENT.
# Each run of it works in a scratch folder of its own under the calling folder's build folder,
# whatever TMPDIR says. A script that cannot check what it is for here (no ptrace, no
# pseudo-terminal) says why and ends with status 77, or SKIP_RETURN_CODE, and the test is skipped.
# REBUILD labels a test that builds this tree again, or a project that holds it, in its scratch
# folder: the costly ones, which a quick run can leave out with ctest -LE rebuild.
function(objectdemos_add_script_test name)
    cmake_parse_arguments(ARG "REBUILD" "SKIP_RETURN_CODE" "COMMAND;ENVIRONMENT" ${ARGN})
    if(NOT DEFINED ARG_SKIP_RETURN_CODE)
        set(ARG_SKIP_RETURN_CODE 77)
    endif()
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    get_property(script_environment GLOBAL PROPERTY OBJECTDEMOS_SCRIPT_ENV)
    set(environment ${OBJECTDEMOS_TOOL_ENV} ${script_environment}
        "OBJECTDEMOS_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch" ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
    # The answer of a sanitized build's test run to whether leaks can be looked for here, but in
    # the test that gives it.
    get_property(leak_checks GLOBAL PROPERTY OBJECTDEMOS_LEAK_CHECK_PROPERTIES)
    if(leak_checks AND NOT name STREQUAL "sanitizers.leak-checks")
        set_tests_properties(${name} PROPERTIES ${leak_checks})
    endif()
    if(ARG_REBUILD)
        set_property(TEST ${name} APPEND PROPERTY LABELS rebuild)
    endif()
endfunction()

# Sets OUT to the Debian package that brings FILE, as tools/requirements.txt lists it; a FILE that
# the list does not name fails the configure, so the list and the build cannot disagree.
function(objectdemos_debian_package file out)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/requirements.txt requirements REGEX "^[^#]")
    foreach(requirement IN LISTS requirements)
        string(FIND "${requirement}" ":" colon REVERSE)
        string(SUBSTRING "${requirement}" 0 ${colon} required)
        if(required STREQUAL file)
            math(EXPR colon "${colon} + 1")
            string(SUBSTRING "${requirement}" ${colon} -1 package)
            set(${out} ${package} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "tools/requirements.txt names no Debian package for ${file}")
endfunction()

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
        execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${module}" RESULT_VARIABLE status
            OUTPUT_QUIET ERROR_QUIET)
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
