# The run-demos target builds every program and runs each one, printing its name first.
set(OBJECTDEMOS_DEMOS shapes-demo counter-demo singleton-demo complex-demo)

set(_objectdemos_run_commands)
foreach(demo IN LISTS OBJECTDEMOS_DEMOS)
    list(APPEND _objectdemos_run_commands
        COMMAND ${CMAKE_COMMAND} -E echo "== ${demo}"
        COMMAND $<TARGET_FILE:${demo}>)
endforeach()
add_custom_target(run-demos ${_objectdemos_run_commands} USES_TERMINAL VERBATIM)
