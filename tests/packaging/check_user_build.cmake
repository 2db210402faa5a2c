# Checks what a user's own top-level build BUILD of this tree gives, once ctest --build-and-test has
# configured it with the user's choices and nothing of the presets (a Release build type,
# -DBUILD_TESTING=OFF, the benchmarks off and the absolute include folder HEADERS, whose name may
# hold blanks) and built it:
# - it is built by the build's own compiler, CXX;
# - every compile line has strict ISO C++ (-std=c++17, not gnu++17), no -Werror, and, where the
#   generator has a build type at all, the Release flags;
# - no test is registered and no test tool is looked up;
# - run-demos runs every program of PROGRAMS, each after its name and in order, and shows no
#   command line; and through the emulator that a cross build sets, where one is set;
# - the Runtime component installs those programs in the bindir and the licence in
#   share/doc/objectdemos, and nothing else; the Development component the headers, both objects,
#   the CMake package, the pkg-config files and the licence, and no program; the Trace component
#   objectdemos-trace in the bindir and the licence; a whole install is the three together;
# - pkg-config, given the Development component alone, reads the project's VERSION and the
#   absolute include folder as it is, one word however many blanks its name holds.
# Each failed check is reported, and the script goes on with the next; the installs go into
# SCRATCH/prefix.
#   cmake -DBUILD=FOLDER -DCONFIG=NAME -DSCRATCH=FOLDER -DHEADERS=FOLDER -DSOURCE_DIR=FOLDER -DCXX=FILE
#         -DVERSION=VERSION -DPKG_CONFIG=FILE -DPROGRAMS=NAME,NAME... -P check_user_build.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
set(config)
if(CONFIG)
    set(config --config ${CONFIG})
endif()
load_cache(${BUILD} READ_WITH_PREFIX user_ CMAKE_CXX_COMPILER CMAKE_CONFIGURATION_TYPES CMAKE_CXX_FLAGS_RELEASE
                                     CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_DATAROOTDIR)

file(REAL_PATH ${user_CMAKE_CXX_COMPILER} compiler)
file(REAL_PATH ${CXX} own_compiler)
if(NOT compiler STREQUAL own_compiler)
    message(SEND_ERROR "The user's build uses the compiler ${user_CMAKE_CXX_COMPILER}, not the build's ${CXX}")
endif()

# The compile lines.
file(READ ${BUILD}/compile_commands.json entries)
string(JSON count LENGTH "${entries}")
set(lines)
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON line GET "${entries}" ${index} command)
        list(APPEND lines "${line}")
    endforeach()
else()
    message(SEND_ERROR "compile_commands.json holds no compile line")
endif()
# Fails for the first compile line that lacks (WITH) or has (WITHOUT) WHAT, which PATTERN finds.
function(check_lines sign what pattern)
    foreach(line IN LISTS lines)
        if(line MATCHES "${pattern}")
            set(found ON)
        else()
            set(found OFF)
        endif()
        if(sign STREQUAL "WITH" AND NOT found)
            message(SEND_ERROR "A compile line lacks ${what}: ${line}")
            return()
        elseif(sign STREQUAL "WITHOUT" AND found)
            message(SEND_ERROR "A compile line has ${what}: ${line}")
            return()
        endif()
    endforeach()
endfunction()
check_lines(WITH "strict ISO C++17 (-std=c++17)" " -std=c\\+\\+17( |$)")
check_lines(WITHOUT "GNU extensions (-std=gnu++)" " -std=gnu\\+\\+")
check_lines(WITHOUT "warnings as errors (-Werror)" " -Werror( |$)")
# A generator of several configurations has no build type: there every configuration's flags are
# the user's.
if(NOT user_CMAKE_CONFIGURATION_TYPES)
    foreach(line IN LISTS lines)
        string(FIND " ${line} " " ${user_CMAKE_CXX_FLAGS_RELEASE} " at)
        if(at EQUAL -1)
            message(SEND_ERROR "A compile line lacks the flags of the user's build type, Release "
                               "(${user_CMAKE_CXX_FLAGS_RELEASE}): ${line}")
            break()
        endif()
    endforeach()
endif()

execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} -N --show-only=json-v1 ${config}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(JSON count LENGTH "${listing}" tests)
if(NOT count EQUAL 0)
    message(SEND_ERROR "With -DBUILD_TESTING=OFF, ${count} tests are still registered")
endif()
file(STRINGS ${BUILD}/CMakeCache.txt lookups
     REGEX "^(GTest_DIR|GTEST_[A-Z_]+|OBJECTDEMOS_(STRACE|VALGRIND|PRLIMIT|PKG_CONFIG|DWARF_READELF))[:=]")
if(lookups)
    list(JOIN lookups "\n  " lookups)
    message(SEND_ERROR "With -DBUILD_TESTING=OFF, the configure looked for test tools:\n  ${lookups}")
endif()

# Builds run-demos and sets VAR to what it printed, on standard output and error.
function(run_demos var)
    execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${BUILD} ${config} --target run-demos
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "${output}run-demos failed (above)")
    endif()
    set(${var} "${output}" PARENT_SCOPE)
endfunction()
set(want "")
foreach(demo IN LISTS PROGRAMS)
    file(READ ${SOURCE_DIR}/tests/programs/approved/${demo}.txt expected)
    string(APPEND want "== ${demo}\n${expected}")
endforeach()
run_demos(output)
string(FIND "${output}" "${want}" at)
if(at EQUAL -1)
    message(SEND_ERROR "run-demos does not run the programs, each after its name, in order: it prints\n"
                       "${output}\nwhere it should hold\n${want}")
elseif(output MATCHES "-E echo|&&")
    message(SEND_ERROR "run-demos shows its command line, not only the programs' names and output:\n${output}")
endif()

# Installs the component given, or everything, into empty folders, and sets VAR to the files of
# the install, sorted: the prefix's as they lie under it, and the headers under INCLUDEDIR/.
function(install_component var)
    file(REMOVE_RECURSE ${SCRATCH}/prefix ${HEADERS})
    set(component)
    if(ARGN)
        set(component --component ${ARGN})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/prefix ${config} ${component}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${log}The install ${component} failed (above)")
    endif()
    file(
        GLOB_RECURSE files
        LIST_DIRECTORIES false
        RELATIVE ${SCRATCH}/prefix
        ${SCRATCH}/prefix/*)
    file(
        GLOB_RECURSE headers
        LIST_DIRECTORIES false
        RELATIVE ${HEADERS}
        ${HEADERS}/*)
    list(TRANSFORM headers PREPEND INCLUDEDIR/)
    list(APPEND files ${headers})
    list(SORT files)
    set(${var} "${files}" PARENT_SCOPE)
endfunction()
# Fails unless the lists named WANT and GOT are the same, saying WHAT.
function(check_same what want got)
    if(NOT "${${want}}" STREQUAL "${${got}}")
        list(JOIN ${want} "\n  " want)
        list(JOIN ${got} "\n  " got)
        message(SEND_ERROR "${what}; it should be\n  ${want}\nand it is\n  ${got}")
    endif()
endfunction()
set(bindir ${user_CMAKE_INSTALL_BINDIR})
set(libdir ${user_CMAKE_INSTALL_LIBDIR})
set(licence ${user_CMAKE_INSTALL_DATAROOTDIR}/doc/objectdemos/LICENSE)
install_component(runtime ObjectDemos_Runtime)
install_component(development ObjectDemos_Development)
install_component(trace ObjectDemos_Trace)
install_component(everything)
file(SHA256 ${SOURCE_DIR}/LICENSE source_licence)
if(EXISTS ${SCRATCH}/prefix/${licence})
    file(SHA256 ${SCRATCH}/prefix/${licence} installed_licence)
endif()
if(NOT installed_licence STREQUAL source_licence)
    message(SEND_ERROR "The installed ${licence} is not the source tree's LICENSE")
endif()

set(want_runtime ${PROGRAMS})
list(TRANSFORM want_runtime PREPEND ${bindir}/)
list(APPEND want_runtime ${licence})
list(SORT want_runtime)
check_same("The Runtime component is not the programs in ${bindir} and the licence" want_runtime runtime)
set(want_development
    INCLUDEDIR/complex/complex.h
    INCLUDEDIR/shapes/listshapes.h
    INCLUDEDIR/shapes/shape.h
    ${libdir}/shape-list.o
    ${libdir}/complex-demo.o
    ${libdir}/cmake/ObjectDemos/ObjectDemosConfig.cmake
    ${libdir}/cmake/ObjectDemos/ObjectDemosConfigVersion.cmake
    ${libdir}/pkgconfig/objectdemos-shape-list.pc
    ${libdir}/pkgconfig/objectdemos-complex-demo.pc
    ${licence})
foreach(file IN LISTS want_development)
    if(NOT file IN_LIST development)
        message(SEND_ERROR "The Development component lacks ${file}")
    endif()
endforeach()
foreach(demo IN LISTS PROGRAMS)
    foreach(file IN LISTS development)
        if(file MATCHES "(^|/)${demo}$")
            message(SEND_ERROR "The Development component holds the program ${demo}: ${file}")
        endif()
    endforeach()
endforeach()
set(want_trace ${bindir}/objectdemos-trace ${licence})
list(SORT want_trace)
check_same("The Trace component is not objectdemos-trace in ${bindir} and the licence" want_trace trace)
# The licence is in every component, and once in the whole install.
set(together ${runtime} ${development} ${trace})
list(REMOVE_DUPLICATES together)
list(SORT together)
check_same("A whole install is not the Runtime, the Development and the Trace components together" together everything)

# pkg-config as a user runs it, on the Development component's files alone.
install_component(development ObjectDemos_Development)
unset(ENV{PKG_CONFIG_PATH})
set(ENV{PKG_CONFIG_LIBDIR} ${SCRATCH}/prefix/${libdir}/pkgconfig)
foreach(module IN ITEMS shape-list complex-demo)
    set(package objectdemos-${module})
    execute_process(
        COMMAND ${PKG_CONFIG} --modversion ${package}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE got
        ERROR_VARIABLE got
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT got STREQUAL VERSION)
        message(SEND_ERROR "pkg-config --modversion ${package} gives '${got}', expected ${VERSION}")
    endif()
    execute_process(COMMAND ${PKG_CONFIG} --atleast-version=${VERSION} ${package} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "pkg-config finds ${package} older than ${VERSION}")
    endif()
    # Split as a shell splits the words of $(pkg-config ...): blanks and bytes outside ASCII escaped
    # are part of a path.
    execute_process(COMMAND ${PKG_CONFIG} --cflags ${package} OUTPUT_VARIABLE got ERROR_VARIABLE got)
    separate_arguments(flags UNIX_COMMAND "${got}")
    if(NOT flags STREQUAL "-I${HEADERS}")
        message(SEND_ERROR "pkg-config --cflags ${package} gives '${got}', expected -I${HEADERS}")
    endif()
endforeach()

# Where a cross build sets an emulator, run-demos runs each program through it: the same build,
# configured anew with an emulator that records what it is asked to run.
set(record ${SCRATCH}/ran)
file(REMOVE ${record})
execute_process(
    COMMAND
        ${CMAKE_COMMAND} ${BUILD}
        "-DCMAKE_CROSSCOMPILING_EMULATOR=${CMAKE_COMMAND};-DRECORD=${record};-P;${CMAKE_CURRENT_LIST_DIR}/record_emulator.cmake"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${log}The user's build cannot be configured with an emulator (above)")
endif()
run_demos(output)
set(ran)
if(EXISTS ${record})
    file(STRINGS ${record} ran)
endif()
if(NOT ran STREQUAL PROGRAMS)
    message(SEND_ERROR "The emulator ran, in order: '${ran}'; expected, in order: '${PROGRAMS}'")
endif()
