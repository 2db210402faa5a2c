# The product folders, each a room with walls: its files include the headers of their own folder,
# found beside them, the public headers of the rooms that it may use (ROOM:USED,...), through the
# include roots that its targets link, and the C++ standard library; nothing else of the project is
# on their include path, so an include across a wall fails to compile. Listed here alone: the
# top-level CMakeLists.txt adds the folders, the build's probes of tests/walls/ check each target's
# include path against it, and tools/include_walls.sh reads it with `cmake -P cmake/Rooms.cmake`,
# which prints the list, one room a line, as it is written here.
set(OBJECTDEMOS_ROOMS common shapes:common counting:common singleton:common complex:common)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    list(JOIN OBJECTDEMOS_ROOMS "\n" rooms)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${rooms}")
endif()
