#include "announcer.h"

// The static object of the first file.
Announcer alpha("alpha");
