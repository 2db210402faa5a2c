#pragma once

// The trace of the tracing Complex: one line for each call it receives, each object named #N in
// the order in which the objects were built, so that two runs print the same names.

// Returns the name of a newly built object at the address, and remembers it.
int traceBirth(const void* object);
// Returns the name of the object at the address; an object never seen is named #0.
int traceName(const void* object);
// Forgets the object at the address and returns the name it had.
int traceDeath(const void* object);
