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
    "OBJECTDEMOS_CXXFILT=${OBJECTDEMOS_CXXFILT}"
    "OBJECTDEMOS_DOT=${OBJECTDEMOS_DOT}"
    "OBJECTDEMOS_GDB=${OBJECTDEMOS_GDB}")

# Gives a test the answer of a sanitized build's test run to whether leaks can be looked for here,
# and the label rebuild where REBUILD is true: what every test of a scratch folder gets.
# Usage: objectdemos_test_common_properties(NAME REBUILD)
function(objectdemos_test_common_properties name rebuild)
    # Every test but the one that gives the answer reads it.
    get_property(leak_checks GLOBAL PROPERTY OBJECTDEMOS_LEAK_CHECK_PROPERTIES)
    if(leak_checks AND NOT name STREQUAL "sanitizers.leak-checks")
        set_tests_properties(${name} PROPERTIES ${leak_checks})
    endif()
    if(rebuild)
        set_property(TEST ${name} APPEND PROPERTY LABELS rebuild)
    endif()
endfunction()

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
    objectdemos_test_common_properties(${name} "${ARG_REBUILD}")
endfunction()

# The configuration that a project built by a test is given: where the generator holds several, the
# one under test; elsewhere none, so that the project has no build type but one it is given.
get_property(_objectdemos_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(OBJECTDEMOS_TEST_CONFIG "")
if(_objectdemos_multi_config)
    set(OBJECTDEMOS_TEST_CONFIG "$<CONFIG>")
endif()
# The command that runs the tests of such a project, in its build folder, as a TEST_COMMAND of
# objectdemos_add_build_and_test: a project without a test fails it.
set(OBJECTDEMOS_PROJECT_CTEST ${CMAKE_CTEST_COMMAND} --no-tests=error --output-on-failure)
if(_objectdemos_multi_config)
    list(APPEND OBJECTDEMOS_PROJECT_CTEST -C $<CONFIG>)
endif()

# What an argument of a command that objectdemos_add_scratch_test runs writes for the folder of the
# test's run, which cmake/ScratchRun.cmake puts in its place.
set(OBJECTDEMOS_RUN "@OBJECTDEMOS_RUN@")

# Registers the test NAME, which runs COMMAND in a folder of each run's own (OBJECTDEMOS_RUN in an
# argument), scratch/NAME/run-N under the calling folder's build folder, with its tmp/ and home/ as
# TMPDIR and HOME: two test runs at once on one build tree each have theirs, and the last three runs'
# folders stay there to be looked at (cmake/ScratchRun.cmake). BEFORE is a command that runs first
# in the same folder, and COMMAND only where it succeeds: what a later step reads is made in the run's
# folder, never handed over from another test. REBUILD is objectdemos_add_script_test's.
function(objectdemos_add_scratch_test name)
    cmake_parse_arguments(ARG "REBUILD" "" "COMMAND;BEFORE" ${ARGN})
    # BEFORE goes to the script as one argument, which keeps the list whole.
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DRUNS=${CMAKE_CURRENT_BINARY_DIR}/scratch/${name} "-DBEFORE=${ARG_BEFORE}" -P
                     ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ScratchRun.cmake -- ${ARG_COMMAND})
    objectdemos_test_common_properties(${name} "${ARG_REBUILD}")
endfunction()

# Registers the test NAME, which configures, builds and tests the project SOURCE_DIR in the build
# folder build/ of its run's folder with ctest --build-and-test, as another build of it would: with
# this build's generator, make program and compiler, and OBJECTDEMOS_TEST_CONFIG. OPTIONS are the
# project's cache settings, TARGETS what it builds (everything where none is given), and TEST_COMMAND
# what then runs in its build folder (OBJECTDEMOS_PROJECT_CTEST runs the project's own tests); BEFORE
# and REBUILD are objectdemos_add_scratch_test's.
function(objectdemos_add_build_and_test name)
    cmake_parse_arguments(ARG "REBUILD" "SOURCE_DIR" "OPTIONS;TARGETS;TEST_COMMAND;BEFORE" ${ARGN})
    set(command ${CMAKE_CTEST_COMMAND} --build-and-test ${ARG_SOURCE_DIR} ${OBJECTDEMOS_RUN}/build --build-generator
                ${CMAKE_GENERATOR})
    foreach(setting IN ITEMS PLATFORM TOOLSET)
        if(CMAKE_GENERATOR_${setting})
            string(TOLOWER ${setting} option)
            list(APPEND command --build-generator-${option} ${CMAKE_GENERATOR_${setting}})
        endif()
    endforeach()
    if(CMAKE_MAKE_PROGRAM)
        list(APPEND command --build-makeprogram ${CMAKE_MAKE_PROGRAM})
    endif()
    if(OBJECTDEMOS_TEST_CONFIG)
        list(APPEND command --build-config ${OBJECTDEMOS_TEST_CONFIG})
    endif()
    # The folder is new, so there is nothing to clean before the build.
    list(APPEND command --build-noclean)
    foreach(target IN LISTS ARG_TARGETS)
        list(APPEND command --build-target ${target})
    endforeach()
    list(APPEND command --build-options -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} ${ARG_OPTIONS})
    if(ARG_TEST_COMMAND)
        list(APPEND command --test-command ${ARG_TEST_COMMAND})
    endif()
    set(rebuild)
    if(ARG_REBUILD)
        set(rebuild REBUILD)
    endif()
    objectdemos_add_scratch_test(
        ${name}
        ${rebuild}
        COMMAND ${command}
        BEFORE ${ARG_BEFORE})
endfunction()
