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
// changes again within five seconds of being read waits until it has held
// still for three seconds: a clock or a counter is heard once, then only
// when it stops. Most of the screen new at once is a new page, read whole.
// Any key drops what is left to read.
#pragma once

#include <stdint.h>

// The switch: saved with the configuration (its trailer's second word).
extern uint8_t new_text_reading;

// The watch's state that its quiet tick reads, which the DOS timer entry
// reads too (at these offsets, checked where it is defined).
struct NewTextWatch {
    uint32_t due;          // one bit a row: waiting to be read
    uint32_t held;         // one bit a row: held as chatter
    uint16_t geometry;     // the BIOS's mode and columns word the digests hold
    uint16_t text_segment;
    uint16_t half_pairs;   // pairs of cells in half a row; 0: not watched
    uint16_t sweep_offset; // where the half row the next quiet tick looks at begins
    uint16_t last_cursor;  // the BIOS's cursor word at the last tick
    uint8_t sweep;         // that half row's number
    uint8_t awake;         // ticks since a change woke the watch; 0: quiet
    uint8_t started;       // a first look has been taken
    uint8_t poked;         // a program called the BIOS to write
    uint16_t seen[2 * 25]; // each half row's digest at the latest look
};
extern NewTextWatch new_text_watch;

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
