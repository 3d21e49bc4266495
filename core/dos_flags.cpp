/*
 * Tests DOS's critical-error byte through a stored far pointer.
 */
#include "core/dos_flags.h"

RESIDENT FarPtr indos_flag = {0, 0};
RESIDENT FarPtr critical_error_flag = {0, 0};

bool dos_in_critical_error() {
    // Null is 0:0, where peeking would read the interrupt table.
    return !is_null(critical_error_flag) && peek8(critical_error_flag.segment, critical_error_flag.offset) != 0;
}
