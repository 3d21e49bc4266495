// Reaches back to the file that reaches it: a circle.
#include "files/turn.h"
