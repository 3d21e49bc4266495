// Where DOS shows that it must not be entered, found at installation.
#pragma once

#include "platform/platform.h"

// InDOS: nonzero while DOS runs a call.
extern FarPtr indos_flag;
// DOS's critical-error byte, or null where DOS gives no sure address of it.
extern FarPtr critical_error_flag;
// True while DOS runs its critical-error handler ("Abort, Retry, Fail?").
bool dos_in_critical_error();
