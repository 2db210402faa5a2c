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
# The experiments read every object a GCC or clang build writes with binutils' nm, demangle, run
# programs on a pseudo-terminal and apply their variants' patches with these.
find_program(OBJECTDEMOS_BINUTILS_NM nm)
find_program(OBJECTDEMOS_CXXFILT c++filt)
find_program(OBJECTDEMOS_SCRIPT script)
find_program(OBJECTDEMOS_PATCH patch)
find_program(OBJECTDEMOS_DOT dot)
find_program(OBJECTDEMOS_GDB gdb)
include(${CMAKE_CURRENT_LIST_DIR}/Requirements.cmake)
# The vtables and the layout are measured with both compilers, whichever one builds the project.
find_program(OBJECTDEMOS_GXX g++)
find_program(OBJECTDEMOS_CLANGXX clang++)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(OBJECTDEMOS_GXX ${CMAKE_CXX_COMPILER})
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(OBJECTDEMOS_CLANGXX ${CMAKE_CXX_COMPILER})
endif()

# A cross build's emulator, which the scripts run the build's programs through (run_built in
# tests/checks.sh): its words, one a line, in a file of the build, so that a word keeps its blanks.
set(OBJECTDEMOS_EMULATOR_FILE "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(OBJECTDEMOS_EMULATOR_FILE ${PROJECT_BINARY_DIR}/tests/emulator.txt)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\n" _objectdemos_emulator_words)
    file(CONFIGURE OUTPUT ${OBJECTDEMOS_EMULATOR_FILE} CONTENT "${_objectdemos_emulator_words}\n" @ONLY)
endif()

# The tools as every script test is given them, CMake's own among them: a script runs the cmake
# and ctest that made the build, whatever PATH finds.
set(OBJECTDEMOS_TOOL_ENV
    "OBJECTDEMOS_EMULATOR_FILE=${OBJECTDEMOS_EMULATOR_FILE}"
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
