/*
 * Defines the shared list alone, so its object can link before or after its filler's.
 */
#include "tests/unit/static_list.h"

ListShapes staticList;
