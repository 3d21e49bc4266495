// The synthesizer port driver: every byte for the synthesizer leaves here.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

enum : uint8_t { xon_byte = 0x11, xoff_byte = 0x13, index_mark_byte = 0x06 };
enum : uint16_t { port_console = 8, flow_control_polls = 10000, marks_ahead = 5 };

// BIOS entries saved at installation; the driver calls these, never the
// vector table.
extern FarPtr saved_serial_entry;   // int 14h
extern FarPtr saved_printer_entry;  // int 17h

extern uint16_t xoff_received;
extern int16_t marks_sent;
extern int16_t marks_heard;
extern uint32_t last_tick;

// A send the BIOS reported as timed out (no synthesizer answering) makes the
// port quiet for about five seconds: every byte meanwhile, the stop sequence
// too, is dropped without a BIOS call, so a missing synthesizer costs one
// time-out wait per quiet spell instead of one per byte.
enum : uint16_t { quiet_after_timeout_ticks = 91 };
extern uint16_t port_quiet;      // a time-out was reported at quiet_since
extern uint32_t quiet_since;     // BIOS tick count of that report
bool port_is_quiet();            // and ends the spell once it has passed

extern const char separator_chars[];  // the 24 separators, NUL-terminated
bool is_separator(uint8_t c);

// Both report a time-out by one tone and a quiet spell.
void serial_send(uint8_t byte);
void serial_init(uint16_t port, uint8_t line_control);
void printer_send(uint8_t byte);
uint8_t read_mark_count();

// Holds a paced reading while more than marks_ahead index marks are
// outstanding, asking for the spoken count at most once a clock tick, until
// the marks catch up or a stop of the reading is requested.
void wait_for_voice();
// Where printer_put may wait for the voice (the review cursor at a sentence
// end). Null until the reading engine supplies its test; then no wait is made.
extern bool (*pacing_wait_point)();

uint16_t init_synth_port(uint16_t port, uint8_t line_control);

// An output path: one of serial_put, printer_put, console_put, or none for a
// port above 8.
typedef uint16_t (*SynthPath)(uint8_t byte);
SynthPath synth_path();  // chosen from the current definition's port
uint16_t synth_put(uint8_t byte);
uint16_t serial_put(uint8_t byte);
uint16_t printer_put(uint8_t byte);
uint16_t console_put(uint8_t byte);
