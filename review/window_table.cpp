#include "review/window_table.h"

#include "platform/bios_calls.h"

#define ORVO_FULL_SCREEN {1, screen_rows, 1, 80, 1, 1, 0, 0, 0, 0, 2000}
#define ORVO_TEN_WINDOWS                                                                      \
    ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, \
        ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN, ORVO_FULL_SCREEN

// Window 0 and five banks of ten, all the full screen until defined.
RESIDENT ScreenWindow window_table[window_count] = {
    ORVO_FULL_SCREEN, ORVO_TEN_WINDOWS, ORVO_TEN_WINDOWS, ORVO_TEN_WINDOWS, ORVO_TEN_WINDOWS, ORVO_TEN_WINDOWS,
};
static_assert(sizeof(window_table) == window_count * 12, "the table is written whole to the configuration");

#undef ORVO_TEN_WINDOWS
#undef ORVO_FULL_SCREEN

RESIDENT uint16_t current_window = 0;
RESIDENT uint16_t current_bank = 0;
RESIDENT uint8_t monitoring_enabled = 0;


const ScreenWindow& current_window_record() {
    // A corrupt number (a bad configuration) must not index past the table.
    return window_table[current_window < window_count ? current_window : 0];
}
