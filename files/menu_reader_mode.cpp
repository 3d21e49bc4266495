/*
 * Passes chosen_reader_mode the mode set aside while the menu runs, otherwise the live one.
 */
#include "files/menu_reader_mode.h"

#include "platform/platform.h"
#include "speech/speech_state.h"
#include "windows/monitor.h"

RESIDENT uint8_t menu_running = 0;
RESIDENT uint16_t mode_outside_menu = 0;

uint16_t user_reader_mode() { return chosen_reader_mode(menu_running ? mode_outside_menu : reader_mode); }
