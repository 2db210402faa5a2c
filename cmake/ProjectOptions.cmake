# The targets that carry the project's build options to every target: warnings, the language
# standard, debug information, sanitizers and coverage counters.

add_library(objectdemos_warnings INTERFACE)
target_compile_options(
    objectdemos_warnings
    INTERFACE -Wall
              -Wextra
              -Wpedantic
              -Wshadow
              -Wconversion
              -Wsign-conversion
              -Wold-style-cast
              -Woverloaded-virtual
              -Wcast-align
              -Wnull-dereference
              -Wdouble-promotion
              -Wformat=2
              -Wimplicit-fallthrough
              -Wundef
              $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond
              -Wduplicated-branches
              -Wlogical-op
              -Wuseless-cast>)

add_library(objectdemos_options INTERFACE)
target_compile_features(objectdemos_options INTERFACE cxx_std_17)
# Debian's valgrind cannot read the DWARF 5 that clang++ writes by default; this sets only the
# version, so a build without debug information stays without.
target_compile_options(objectdemos_options INTERFACE $<$<CXX_COMPILER_ID:Clang>:-fdebug-default-version=4>)
# The sanitizer flags, which the tests also give to the programs they compile; none by default.
set(OBJECTDEMOS_SANITIZE_FLAGS "")
if(OBJECTDEMOS_SANITIZE)
    set(OBJECTDEMOS_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(objectdemos_options INTERFACE ${OBJECTDEMOS_SANITIZE_FLAGS})
    target_link_options(objectdemos_options INTERFACE ${OBJECTDEMOS_SANITIZE_FLAGS})
endif()
if(OBJECTDEMOS_COVERAGE)
    target_compile_options(objectdemos_options INTERFACE --coverage)
    target_link_options(objectdemos_options INTERFACE --coverage)
endif()

# Gives a target the project's warnings, sanitizer and debug-information settings.
function(objectdemos_configure_target target)
    target_link_libraries(${target} PRIVATE objectdemos_warnings objectdemos_options)
endfunction()

# The compile options of an object module that other programs link: ordinary machine code alone
# by default, whatever LTO flags the build is given, so that a plain link by any compiler, or any
# version of GCC, uses it. GCC's linker plugin reads the LTO code of an object even in a plain link
# and fails on another GCC version's, and clang's LTO writes bitcode that only its own LTO link
# reads. OBJECTDEMOS_FAT_LTO_OBJECTS asks GCC for a fat object, machine code and LTO code both,
# for those who link everything with this one GCC; its fixed seed keeps the LTO sections' names
# the same from build to build. These options come after the build's own flags.
set(OBJECTDEMOS_MODULE_OPTIONS
    $<$<CXX_COMPILER_ID:Clang>:-fno-lto>
    "$<$<CXX_COMPILER_ID:GNU>:$<IF:$<BOOL:${OBJECTDEMOS_FAT_LTO_OBJECTS}>,-flto=auto;-ffat-lto-objects;-frandom-seed=$<TARGET_PROPERTY:NAME>,-fno-lto>>"
)
