// An include that goes up: the check must name it.
#include "core/flags.h"
