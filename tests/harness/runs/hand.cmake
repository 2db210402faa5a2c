# Writes the name of the test run, OBJECTDEMOS_RUN_NAME in the environment, into FILE:
#   cmake -DFILE=FILE -P hand.cmake
cmake_minimum_required(VERSION 3.25)
file(WRITE ${FILE} "$ENV{OBJECTDEMOS_RUN_NAME}")
