/*
 * Defines one namespace-scope list, empty once its constructor has run.
 */
#include "tests/static_list.h"

ListShapes staticList;
