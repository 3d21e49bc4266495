// Review keys whose commands are not resident on DOS: each gate brings the
// command's group of code in (platform/overlay.h), then runs the command.
#pragma once

#include <stdint.h>

#include "speech/brought_in.h"

uint16_t read_help_gate(uint16_t);
uint16_t inquire_gate(uint16_t);
uint16_t define_window_gate(uint16_t);
uint16_t choose_colour_gate(uint16_t);
uint16_t find_colour_gate(uint16_t);
uint16_t enter_window_gate(uint16_t);
uint16_t find_text_gate(uint16_t);
uint16_t find_again_gate(uint16_t);
uint16_t send_message_gate(uint16_t);
uint16_t jump_to_line_gate(uint16_t);
uint16_t read_numbered_line_gate(uint16_t);
uint16_t jump_to_column_gate(uint16_t);
uint16_t go_to_marker_gate(uint16_t);
uint16_t set_marker_gate(uint16_t);
uint16_t beep_settings_gate(uint16_t);
uint16_t set_monitor_time_gate(uint16_t);
uint16_t set_tracking_time_gate(uint16_t);
uint16_t set_echo_timeout_gate(uint16_t);
