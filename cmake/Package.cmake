# Installs the package configuration that lets other projects say find_package(ObjectDemos CONFIG),
# and the licence.
# The files are written into a folder of their own, not the top of the build tree: they describe
# an install, so a consumer pointed at the build tree (-DObjectDemos_DIR=BUILD_DIR) finds no
# package there rather than one that names files the build tree does not hold.
include(CMakePackageConfigHelpers)
# A build tree configured before kept them at its top; they go, so that it offers no package.
file(REMOVE ${PROJECT_BINARY_DIR}/ObjectDemosConfig.cmake ${PROJECT_BINARY_DIR}/ObjectDemosConfigVersion.cmake)

set(OBJECTDEMOS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ObjectDemos)
configure_package_config_file(
    cmake/ObjectDemosConfig.cmake.in ${PROJECT_BINARY_DIR}/package/ObjectDemosConfig.cmake
    INSTALL_DESTINATION ${OBJECTDEMOS_INSTALL_CMAKEDIR} PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR
                                                                  CMAKE_INSTALL_DATADIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ObjectDemosConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(
    FILES ${PROJECT_BINARY_DIR}/package/ObjectDemosConfig.cmake
          ${PROJECT_BINARY_DIR}/package/ObjectDemosConfigVersion.cmake
    DESTINATION ${OBJECTDEMOS_INSTALL_CMAKEDIR}
    COMPONENT ObjectDemos_Development
    ${OBJECTDEMOS_INSTALL_EXCLUDE})

# The licence goes with each component, where Debian and GNU put a package's copyright:
# share/doc/objectdemos/LICENSE.
foreach(_objectdemos_component IN ITEMS ObjectDemos_Runtime ObjectDemos_Development ObjectDemos_Trace)
    install(
        FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT ${_objectdemos_component}
        ${OBJECTDEMOS_INSTALL_EXCLUDE})
endforeach()
