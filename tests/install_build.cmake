# Installs a build tree into a fresh prefix: the fixture that every test of the install reads.
# Usage: cmake -DBUILD_DIR=DIR -DPREFIX=DIR [-DCONFIG=NAME] -P install_build.cmake
file(REMOVE_RECURSE "${PREFIX}")
set(config_args)
if(CONFIG)
    set(config_args --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
    COMMAND_ERROR_IS_FATAL ANY)
