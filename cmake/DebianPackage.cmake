# The Debian package of each file or command that the build needs, as tools/requirements.txt lists
# it: for the project's folders and for its toolchain files, which run before the project does.

# Sets OUT to the Debian package that brings FILE, as tools/requirements.txt lists it; a FILE that
# the list does not name fails the configure, so the list and the build cannot disagree.
function(objectdemos_debian_package file out)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/requirements.txt requirements REGEX "^[^#]")
    foreach(requirement IN LISTS requirements)
        string(FIND "${requirement}" ":" colon REVERSE)
        string(SUBSTRING "${requirement}" 0 ${colon} required)
        if(required STREQUAL file)
            math(EXPR colon "${colon} + 1")
            string(SUBSTRING "${requirement}" ${colon} -1 package)
            set(${out} ${package} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "tools/requirements.txt names no Debian package for ${file}")
endfunction()
