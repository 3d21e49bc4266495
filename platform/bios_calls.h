// The BIOS services, BIOS data and ports Orvo uses, built on the platform
// seam. Rows and columns here are the BIOS's own, counted from 0.
#pragma once

#include "platform.h"

enum : uint16_t {
    bios_data_segment = 0x0040,
    bios_shift_state_offset = 0x0017,
    bios_keyboard_flags_offset = 0x0096,
    bios_tick_count_offset = 0x006C,
    bios_video_mode_offset = 0x0049,
    bios_video_columns_offset = 0x004A,
    keyboard_data_port = 0x60,
    port_b = 0x61,
    interrupt_controller = 0x20,
    end_of_interrupt = 0x20,
};

// Shift-state byte bits (0040:0017).
enum : uint8_t {
    shift_right = 0x01,
    shift_left = 0x02,
    shift_ctrl = 0x04,
    shift_alt = 0x08,
    shift_scroll_lock = 0x10,
    shift_num_lock = 0x20,
    shift_caps_lock = 0x40,
    shift_insert = 0x80,
};

// Keyboard status byte 0040:0096: the BIOS sets this bit on an E0 prefix and
// clears it with the next byte it handles.
enum : uint8_t { keyboard_flag_e0 = 0x02 };

// A register frame for a call made by the program: AX given, DS and ES the
// program's own segment, everything else 0.
Regs regs_with_ax(uint16_t ax);

uint8_t bios_shift_state();
uint32_t bios_tick_count();
// The video mode and column count as the BIOS keeps them for function 0Fh,
// read without the call (they are needed for every cell read).
uint8_t bios_video_mode();
uint8_t bios_video_columns();

// The text screen has 25 rows in every mode Orvo reads.
enum : uint8_t { screen_rows = 25 };

// Video (int 10h), page 0.
struct CursorPos {
    uint8_t column, row;  // BIOS coordinates, from 0
};
CursorPos video_get_cursor();
void video_set_cursor(CursorPos pos);
// Our own moves of the visible cursor (one for every cell read) go straight
// to the BIOS entry saved at installation, once it is set, rather than
// through our hook, which is there for the applications' calls.
extern FarPtr bios_video_entry;
void video_place_cursor(CursorPos pos);
uint8_t video_mode();     // AL of function 0Fh
uint8_t video_columns();  // AH of function 0Fh
uint16_t video_read_cell();                  // AL character, AH attribute at the cursor
void video_write_cell(uint8_t ch, uint8_t attribute, uint16_t count);
void video_teletype(uint8_t ch);
void video_scroll_up(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right);
void video_clear_screen();  // scroll the whole 25 x 80 screen blank, cursor home

// Keyboard (int 16h, through the vector).
uint16_t keyboard_read();           // function 0
bool keyboard_peek(uint16_t& key);  // function 1: false (zero flag set) when none

// Key words our dialogs and readers look for.
enum : uint16_t {
    key_enter = 0x1C0D,
    key_escape = 0x011B,
    key_backspace = 0x0E08,
    key_left = 0x4B00,
    key_home = 0x4700,
    key_page_up = 0x4900,
    key_page_down = 0x5100,
};

// One key for a dialog or reader of ours. dialog_waiting is above 0 while
// one waits: it gets the keys the user pressed, never a reading script's.
extern uint8_t dialog_waiting;
uint16_t get_key();

// The keyboard service installed before ours (its saved vector), bypassing
// the reading engine and the echo. Returns AX; zero_flag tells whether the
// zero flag came back set.
uint16_t raw_key_service(uint16_t ax, bool* zero_flag);

// Calls to a saved BIOS entry, as the port driver makes them (never through
// the vector table). Each returns AX as the service leaves it; printer status
// also gives DX.
uint16_t serial_call(FarPtr entry, uint8_t function, uint8_t data, uint16_t port);
uint16_t printer_call(FarPtr entry, uint8_t function, uint8_t data, uint16_t printer, uint16_t* dx_out);

void send_end_of_interrupt();
