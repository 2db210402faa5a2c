# Writes a copy of the worked Square whose reports name the side rr instead of aa: the checker must
# reject it. Usage: cmake -DINPUT=square.cpp -DOUTPUT=wrong_square.cpp -P wrong_square.cmake
file(READ ${INPUT} text)
string(REPLACE "\"    aa = \"" "\"    rr = \"" wrong "${text}")
if(wrong STREQUAL text)
    message(FATAL_ERROR "${INPUT} has no side line \"    aa = \" to change")
endif()
file(WRITE ${OUTPUT} "${wrong}")
