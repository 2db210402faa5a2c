# Installs a pkg-config file for each object module, for builds that do not use CMake:
#   c++ app.cpp $(pkg-config --cflags --libs objectdemos-shape-list)
# gives the install's include directory and the object file itself. Each file finds the install
# from its own place, ${pcfiledir}, so an install moved elsewhere keeps working.

# Sets VAR to PATH as a value of a .pc file: pkg-config splits its flags at blanks and reads quotes
# and backslashes, so each of them in the path is escaped, and the path stays one word.
function(objectdemos_pc_path var path)
    string(REGEX REPLACE "([\\\\ \t\"'])" "\\\\\\1" path "${path}")
    set(${var} "${path}" PARENT_SCOPE)
endfunction()

set(OBJECTDEMOS_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${OBJECTDEMOS_INSTALL_PKGCONFIGDIR}")
    # An absolute libdir fixes the place of the files: the prefix is the configured one.
    objectdemos_pc_path(_objectdemos_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _objectdemos_pc_up "/${OBJECTDEMOS_INSTALL_PKGCONFIGDIR}" "/")
    string(REGEX REPLACE "/$" "" _objectdemos_pc_up "${_objectdemos_pc_up}")
    set(_objectdemos_pc_prefix "\${pcfiledir}/${_objectdemos_pc_up}")
endif()
foreach(_objectdemos_pc_dir IN ITEMS libdir includedir)
    string(TOUPPER "${_objectdemos_pc_dir}" _objectdemos_pc_var)
    objectdemos_pc_path(_objectdemos_pc_path "${CMAKE_INSTALL_${_objectdemos_pc_var}}")
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_objectdemos_pc_var}}")
        set(_objectdemos_pc_${_objectdemos_pc_dir} "${_objectdemos_pc_path}")
    else()
        set(_objectdemos_pc_${_objectdemos_pc_dir} "\${prefix}/${_objectdemos_pc_path}")
    endif()
endforeach()

# Writes and installs objectdemos-MODULE.pc for the object file MODULE.o.
function(objectdemos_add_pkg_config module description)
    set(_objectdemos_pc_module ${module})
    set(_objectdemos_pc_description "${description}")
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/objectdemos-module.pc.in
                   ${PROJECT_BINARY_DIR}/pkgconfig/objectdemos-${module}.pc @ONLY)
    install(
        FILES ${PROJECT_BINARY_DIR}/pkgconfig/objectdemos-${module}.pc
        DESTINATION ${OBJECTDEMOS_INSTALL_PKGCONFIGDIR}
        COMPONENT ObjectDemos_Development
        ${OBJECTDEMOS_INSTALL_EXCLUDE})
endfunction()

objectdemos_add_pkg_config(shape-list "The ListShapes list of shape pointers and its iterator, as an object file")
objectdemos_add_pkg_config(complex-demo
                           "A driver main exercising Complex, as an object file; the program supplies Complex")
