# What the guide's tools run on: the project's Python (found once, in Requirements.cmake) with the
# modules they import, and Universal Ctags, which finds the sources' declarations and definitions
# by name for the pages.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptTests.cmake)

find_program(OBJECTDEMOS_CTAGS ctags-universal)
