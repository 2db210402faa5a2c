# Fails unless every file of the run's folder RUN is still this test run's (OBJECTDEMOS_RUN_NAME),
# before and after it has met the other test runs: it leaves a file of its name in the folder
# OBJECTDEMOS_MEETING, and waits until OBJECTDEMOS_MEETING_SIZE runs have left theirs. So every run
# has made its folder, run its BEFORE step and built its project before any run looks a second time.
# The files are the one BEFORE wrote (RUN/handed), the one the configure wrote (STAMP), and one
# that the test writes in its HOME and its TMPDIR, which must be RUN/home and RUN/tmp.
#   cmake -DRUN=FOLDER -DSTAMP=FILE -P meet.cmake
cmake_minimum_required(VERSION 3.25)
set(name "$ENV{OBJECTDEMOS_RUN_NAME}")
set(meeting "$ENV{OBJECTDEMOS_MEETING}")
set(size "$ENV{OBJECTDEMOS_MEETING_SIZE}")
if(NOT name OR NOT meeting OR NOT size)
    message(FATAL_ERROR "OBJECTDEMOS_RUN_NAME, OBJECTDEMOS_MEETING and OBJECTDEMOS_MEETING_SIZE must be given")
endif()
set(variables HOME TMPDIR)
set(folders home tmp)
foreach(variable folder IN ZIP_LISTS variables folders)
    if(NOT "$ENV{${variable}}" STREQUAL "${RUN}/${folder}")
        message(FATAL_ERROR "${variable} is '$ENV{${variable}}', not the run's ${RUN}/${folder}")
    endif()
    file(WRITE "$ENV{${variable}}/name" "${name}")
endforeach()

# Fails, saying WHEN, unless each file holds this test run's name.
function(check_files when)
    foreach(file IN ITEMS ${RUN}/handed ${STAMP} ${RUN}/home/name ${RUN}/tmp/name)
        set(got "(no file)")
        if(EXISTS ${file})
            file(READ ${file} got)
        endif()
        if(NOT got STREQUAL name)
            message(FATAL_ERROR "${when}, ${file} holds '${got}', not this test run's name '${name}'")
        endif()
    endforeach()
endfunction()

check_files("Before the meeting")
file(WRITE ${meeting}/${name} "")
string(TIMESTAMP start "%s")
while(TRUE)
    file(GLOB arrived ${meeting}/*)
    list(LENGTH arrived count)
    if(count GREATER_EQUAL size)
        break()
    endif()
    string(TIMESTAMP now "%s")
    math(EXPR waited "${now} - ${start}")
    if(waited GREATER 120)
        message(FATAL_ERROR "Only ${count} of ${size} test runs came to the meeting in two minutes")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endwhile()
check_files("After the meeting")
