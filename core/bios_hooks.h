// The video, keyboard-service and disk hooks.
#pragma once

#include <stdint.h>

#include "platform/shared_state.h"  // last_key_read

extern uint8_t screen_hook_busy;
