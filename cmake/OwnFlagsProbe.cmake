# Whether a library that a package found here brings works with the build's own flags, which may
# ask for another C++ standard library than the one Debian's packages are built against
# (-stdlib=libc++, -D_GLIBCXX_USE_CXX11_ABI=0).

# Sets the cache entry RESULT to whether SOURCE, built with the build's own flags against LIBRARY,
# a target of the package found in PACKAGE_DIR, compiles and links (COMPILES) or runs (RUNS). A build
# without flags of its own uses the compiler's default library, which those packages are built for,
# and is not probed: RESULT is then not defined. The answer is kept for the compiler, the flags and
# the package that it was found with, and asked again for others.
# Usage: objectdemos_probe_own_flags(RESULT COMPILES|RUNS LIBRARY PACKAGE_DIR SOURCE)
function(objectdemos_probe_own_flags result mode library package_dir source)
    string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" own_flags)
    if(NOT own_flags)
        unset(${result} CACHE)
        unset(${result}_PROBED CACHE)
        return()
    endif()
    set(probe "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ${package_dir}")
    if(NOT "$CACHE{${result}_PROBED}" STREQUAL probe)
        unset(${result} CACHE)
        set(${result}_PROBED "${probe}" CACHE INTERNAL "")
    endif()
    set(CMAKE_REQUIRED_LIBRARIES ${library})
    set(CMAKE_REQUIRED_QUIET ON)
    if(mode STREQUAL "RUNS")
        include(CheckCXXSourceRuns)
        check_cxx_source_runs("${source}" ${result})
    elseif(mode STREQUAL "COMPILES")
        include(CheckCXXSourceCompiles)
        check_cxx_source_compiles("${source}" ${result})
    else()
        message(FATAL_ERROR "objectdemos_probe_own_flags: '${mode}' is neither COMPILES nor RUNS")
    endif()
endfunction()
