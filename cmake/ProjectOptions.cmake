# Build options shared by every target: language standard, warnings, warnings as errors, sanitizers.

option(OBJECTDEMOS_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(OBJECTDEMOS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer, no recovery" OFF)

add_library(objectdemos_warnings INTERFACE)
target_compile_options(objectdemos_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Wundef
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wduplicated-branches -Wlogical-op -Wuseless-cast>
    $<$<BOOL:${OBJECTDEMOS_WARNINGS_AS_ERRORS}>:-Werror>)

add_library(objectdemos_options INTERFACE)
target_compile_features(objectdemos_options INTERFACE cxx_std_17)
# Debian's valgrind cannot read the DWARF 5 that clang++ writes by default; this sets only the
# version, so a build without debug information stays without.
target_compile_options(objectdemos_options INTERFACE $<$<CXX_COMPILER_ID:Clang>:-fdebug-default-version=4>)
if(OBJECTDEMOS_SANITIZE)
    set(OBJECTDEMOS_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(objectdemos_options INTERFACE ${OBJECTDEMOS_SANITIZE_FLAGS})
    target_link_options(objectdemos_options INTERFACE ${OBJECTDEMOS_SANITIZE_FLAGS})
endif()

# Gives a target the project's warnings, sanitizer and debug-information settings.
function(objectdemos_configure_target target)
    target_link_libraries(${target} PRIVATE objectdemos_warnings objectdemos_options)
endfunction()
