#include "announcer.h"

// The static object of the second file.
Announcer beta("beta");
