# Holds the lock of the run's folder RUN, as a run still going on holds it, from the moment it
# creates the file READY until the file RELEASE exists:
#   cmake -DRUN=FOLDER -DREADY=FILE -DRELEASE=FILE -P hold.cmake
cmake_minimum_required(VERSION 3.25)
file(LOCK ${RUN} DIRECTORY GUARD PROCESS)
file(WRITE ${READY} "")
while(NOT EXISTS ${RELEASE})
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endwhile()
