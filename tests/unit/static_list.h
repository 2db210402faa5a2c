#pragma once

#include <shapes/listshapes.h>

#include <cstddef>

// A list with static storage duration, defined in a file of its own.
extern ListShapes staticList;

// The number of shapes that the other file's static initialiser added to staticList.
extern std::size_t shapesAddedEarly;
