# The learner's guide as a static site: guide-site builds the committed pages of docs/ with mkdocs
# and the Material theme (tools/site/mkdocs.yml) into site/ of the build folder, offline, with the
# project's Python (Requirements.cmake); where that Python lacks the site's modules, guide-site
# names their Debian packages and fails.

set(OBJECTDEMOS_SITE_CONFIG ${PROJECT_SOURCE_DIR}/tools/site/mkdocs.yml)
set(OBJECTDEMOS_SITE_DIR ${PROJECT_BINARY_DIR}/site)
# The modules that build the site, and the Debian packages that bring them, as tools/requirements.txt
# names them by a file of each.
set(_objectdemos_site_modules "mkdocs, material, pymdownx")
file(
    STRINGS ${PROJECT_SOURCE_DIR}/tools/requirements.txt OBJECTDEMOS_SITE_PACKAGES
    REGEX
        "^/usr/(lib/python3/dist-packages/(mkdocs|pymdownx)/__init__\\.py|share/mkdocs/themes/material/mkdocs_theme\\.yml):"
)
list(TRANSFORM OBJECTDEMOS_SITE_PACKAGES REPLACE "^[^:]*:" "")
list(LENGTH OBJECTDEMOS_SITE_PACKAGES _objectdemos_site_package_count)
if(NOT _objectdemos_site_package_count EQUAL 3)
    message(FATAL_ERROR "tools/requirements.txt names no Debian package for some of ${_objectdemos_site_modules}")
endif()
list(JOIN OBJECTDEMOS_SITE_PACKAGES " " OBJECTDEMOS_SITE_PACKAGES)

include(${CMAKE_CURRENT_LIST_DIR}/Requirements.cmake)
set(OBJECTDEMOS_SITE_TOOLS_FOUND OFF)
if(Python3_Interpreter_FOUND)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ${_objectdemos_site_modules}"
                    RESULT_VARIABLE _objectdemos_site_status OUTPUT_QUIET ERROR_QUIET)
    if(_objectdemos_site_status EQUAL 0)
        set(OBJECTDEMOS_SITE_TOOLS_FOUND ON)
    endif()
endif()

if(OBJECTDEMOS_SITE_TOOLS_FOUND)
    # -B keeps Python from writing the hook's bytecode into the source tree.
    add_custom_target(
        guide-site
        COMMAND ${Python3_EXECUTABLE} -B -m mkdocs build --strict --config-file ${OBJECTDEMOS_SITE_CONFIG} --site-dir
                ${OBJECTDEMOS_SITE_DIR}
        COMMENT "Building the guide's site in ${OBJECTDEMOS_SITE_DIR}"
        VERBATIM)
else()
    if(Python3_Interpreter_FOUND)
        set(_objectdemos_site_python "${Python3_EXECUTABLE} cannot import")
    else()
        set(_objectdemos_site_python "No python3 is found here to import")
    endif()
    message(STATUS "${_objectdemos_site_python} ${_objectdemos_site_modules} (Debian packages "
                   "${OBJECTDEMOS_SITE_PACKAGES}): guide-site says so and fails")
    add_custom_target(
        guide-site
        COMMAND
            ${CMAKE_COMMAND} -E echo
            "guide-site needs a python3 that imports ${_objectdemos_site_modules}: install the Debian packages ${OBJECTDEMOS_SITE_PACKAGES}, or give one as Python3_EXECUTABLE"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
