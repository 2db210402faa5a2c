# The run-demos target builds every program and runs each one, printing its name first; through
# CMAKE_CROSSCOMPILING_EMULATOR where one is set, as CTest runs the tests' programs.
set(_objectdemos_run_commands)
set(_objectdemos_emulator "")
if(DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(_objectdemos_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
foreach(demo IN LISTS OBJECTDEMOS_PROGRAMS)
    list(
        APPEND
        _objectdemos_run_commands
        COMMAND
        ${CMAKE_COMMAND}
        -E
        echo
        "== ${demo}"
        COMMAND
        ${_objectdemos_emulator}
        $<TARGET_FILE:${demo}>)
endforeach()
# The comment is what the build tool shows of it, in place of the long command line.
list(JOIN OBJECTDEMOS_PROGRAMS ", " _objectdemos_program_names)
add_custom_target(
    run-demos
    ${_objectdemos_run_commands}
    COMMENT "Running the demo programs: ${_objectdemos_program_names}"
    USES_TERMINAL VERBATIM)
