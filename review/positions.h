// Position reports, jumps to a line or column, and the lettered markers.
#pragma once

#include <stdint.h>

// Screen coordinates counted from 1, whatever window is current.
struct ScreenMarker {
    uint8_t row;
    uint8_t column;
} __attribute__((packed));

enum : uint16_t { marker_count = 26 };

// One marker for each letter A to Z, in letter order; saved byte for byte.
struct MarkerStore {
    ScreenMarker marker[marker_count];
} __attribute__((packed));

static_assert(sizeof(MarkerStore) == 52, "26 records of row and column");

extern MarkerStore markers;

// letter: 'A' to 'Z'. Any other letter, or a position off the 25 by 80
// screen, reads or writes nothing: false.
bool read_marker(char letter, ScreenMarker& out);
bool write_marker(char letter, ScreenMarker value);

// Review keys and the hot key; all return 1.
uint16_t report_position(uint16_t = 0);
uint16_t jump_to_line(uint16_t = 0);
uint16_t jump_to_column(uint16_t = 0);
uint16_t go_to_marker(uint16_t = 0);
uint16_t set_marker(uint16_t = 0);
