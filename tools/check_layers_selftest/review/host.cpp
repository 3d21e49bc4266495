// The simulated PC is a host tool: the check must name it.
#include "platform/sim/machine.h"
