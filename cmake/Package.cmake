# Installs the package configuration that lets other projects say find_package(ObjectDemos CONFIG).
include(CMakePackageConfigHelpers)

set(OBJECTDEMOS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ObjectDemos)
configure_package_config_file(cmake/ObjectDemosConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ObjectDemosConfig.cmake
    INSTALL_DESTINATION ${OBJECTDEMOS_INSTALL_CMAKEDIR}
    PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ObjectDemosConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ObjectDemosConfig.cmake ${PROJECT_BINARY_DIR}/ObjectDemosConfigVersion.cmake
    DESTINATION ${OBJECTDEMOS_INSTALL_CMAKEDIR} COMPONENT ObjectDemos_Development)
