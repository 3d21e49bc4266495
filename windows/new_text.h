// New text on the screen, spoken by itself: programs that write video memory
// directly, and DOS shells that print without the BIOS, are heard too.
//
// The screen is watched in half rows, one a quiet tick; a change, a cursor
// move, a program's call to the BIOS video service or a key press wakes a
// whole look on every tick. Once the screen has held still for two ticks
// (a tenth of a second: one burst of output is over, a line is whole) the
// rows that changed are read, one a tick, top to bottom. Rows that only
// moved up (scrolling) are not read again, nor the rows the cursor was on
// when keys were pressed (the user's own typing), nor rows a monitored
// window covers, nor anything the screen echo spoke already. A row that
// changes again within three seconds of being read waits until it has held
// still for three seconds: a clock or a counter is heard once, then only
// when it stops. Any key drops what is left to read.
#pragma once

#include <stdint.h>

// The switch: saved with the configuration (its trailer's second word).
extern uint8_t new_text_reading;

// From the tick, interrupts off: true when new_text_work has something to do.
bool new_text_tick();
// The look, the reading of what changed, and one row read: background work.
void new_text_work();
// The screen as it is now counts as heard: nothing on it is read.
void new_text_baseline();
// Every byte from the keyboard: a key press drops what is left to read.
// True when text read lately may still be spoken, so that the caller sends
// the synthesizer's stop once that is safe.
bool new_text_key(uint8_t scan_code);
// The screen echo spoke: what changed meanwhile has been heard.
void new_text_echoed();
// A program called the BIOS video service to write or scroll.
void new_text_screen_call();

uint16_t toggle_new_text(uint16_t);
