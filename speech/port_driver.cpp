#include "speech/port_driver.h"

#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "speech/beeper.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

RESIDENT FarPtr saved_serial_entry = {0, 0};
RESIDENT FarPtr saved_printer_entry = {0, 0};

RESIDENT uint16_t xoff_received = 0;
RESIDENT int16_t marks_sent = 0;
RESIDENT int16_t marks_heard = 0;
RESIDENT uint32_t last_tick = 0;

RESIDENT uint16_t port_quiet = 0;
RESIDENT uint32_t quiet_since = 0;

RESIDENT bool (*pacing_wait_point)() = nullptr;

const char separator_chars[] = " !@#^&*()_+|\\;`~/?><[]{}";
static_assert(sizeof separator_chars == 25, "24 separators and the terminator");

bool is_separator(uint8_t c) {
    if (c == 0) return false;
    for (const char* p = separator_chars; *p; p++)
        if ((uint8_t)*p == c) return true;
    return false;
}

namespace {

enum : uint8_t {
    serial_fn_init = 0,
    serial_fn_send = 1,
    serial_fn_receive = 2,
    serial_fn_status = 3,
    printer_fn_print = 0,
    printer_fn_status = 2,
    data_ready = 0x01,
};

// Status bits in AH after a send.
enum : uint16_t { serial_timed_out = 0x8000, printer_timed_out = 0x0100 };

enum : uint16_t { last_serial_port = 3, first_printer_port = 4, last_printer_port = 7 };

uint16_t synth_port() { return current_definition().port; }

// Before installation has saved the entries there is nothing to call.
uint16_t serial_request(uint8_t function, uint8_t data) {
    // The 0 returned here reads as no time-out and no data ready, so callers need no test of their
    // own.
    if (is_null(saved_serial_entry)) return 0;
    return serial_call(saved_serial_entry, function, data, synth_port());
}

uint16_t printer_request(uint8_t function, uint8_t data, uint16_t* dx_out) {
    if (is_null(saved_printer_entry)) return 0;
    // Printer ports count from 4 here but from 0 in the BIOS: port 6 becomes printer 2.
    return printer_call(saved_printer_entry, function, data, (uint16_t)(synth_port() - first_printer_port),
                        dx_out);
}

// serial_receive on a port known to have its entry.
uint8_t received_byte(uint16_t port) {
    if (!((serial_call(saved_serial_entry, serial_fn_status, 0, port) >> 8) & data_ready)) return 0;
    return (uint8_t)serial_call(saved_serial_entry, serial_fn_receive, 0, port);
}

void fall_quiet() {
    port_quiet = 1;
    quiet_since = bios_tick_count();
    tone();
}

}  // namespace

bool port_is_quiet() {
    if (!port_quiet) return false;
    // The difference also ends the spell when the count wraps at midnight.
    if (bios_tick_count() - quiet_since < quiet_after_timeout_ticks) return true;
    port_quiet = 0;
    return false;
}

void serial_send(uint8_t byte) {
    if (port_is_quiet()) return;
    if (serial_request(serial_fn_send, byte) & serial_timed_out) fall_quiet();
}

void serial_init(uint16_t port, uint8_t line_control) {
    if (is_null(saved_serial_entry)) return;
    serial_call(saved_serial_entry, serial_fn_init, line_control, port);
}

void printer_send(uint8_t byte) {
    if (port_is_quiet()) return;
    if (printer_request(printer_fn_print, byte, nullptr) & printer_timed_out) fall_quiet();
}

uint8_t read_mark_count() {
    // An interface that does not count marks leaves DX as we gave it: 0.
    uint16_t dx = 0;
    printer_request(printer_fn_status, 0, &dx);
    return (uint8_t)(dx >> 8);
}

uint16_t init_synth_port(uint16_t port, uint8_t line_control) {
    if (port <= last_serial_port) serial_init(port, line_control);
    return 0;
}

SynthPath synth_path() {
    uint16_t port = synth_port();
    if (port <= last_serial_port) return serial_put;
    if (port <= last_printer_port) return printer_put;
    if (port == port_console) return console_put;
    return nullptr;
}

uint16_t synth_put(uint8_t byte) {
    SynthPath path = synth_path();
    if (path) path(byte);
    return 0;
}

uint16_t serial_put(uint8_t byte) {
    // No flow-control polls either while no synthesizer answers. Every
    // spoken byte comes here: the port and the entry are looked up once.
    if (port_is_quiet() || is_null(saved_serial_entry)) return 0;
    const SynthDefinition& def = current_definition();
    uint16_t port = def.port;
    if (def.xon_xoff != 0) {
        if (!xoff_received && received_byte(port) == xoff_byte) xoff_received = 1;
        if (xoff_received) {
            bool resumed = false;
            for (uint16_t i = 0; i < flow_control_polls; i++) {
                if (received_byte(port) == xon_byte) {
                    resumed = true;
                    break;
                }
            }
            if (!resumed) {
                // The byte is lost; the next one waits for XON again.
                tone();
                return 0;
            }
            xoff_received = 0;
        }
    }
    if (serial_call(saved_serial_entry, serial_fn_send, byte, port) & serial_timed_out) fall_quiet();
    return 0;
}

void wait_for_voice() {
    // With 9 marks sent and 3 heard, 3 + 5 is below 9 and the reading waits; a fourth mark heard
    // releases it. Returning here leaves the interrupt state untouched.
    if (marks_heard + marks_ahead >= marks_sent || engine_stop_request) return;
    // Paced readings run inside interrupt handlers; the clock, and the key
    // that stops the reading, only arrive with interrupts on.
    enable_interrupts();
    while (marks_heard + marks_ahead < marks_sent && !engine_stop_request) {
        marks_heard = (int16_t)(marks_heard + read_mark_count());
        // Spins until the tick differs from the one that ended the last pass, which keeps the BIOS
        // queries to one a tick. The stop request is tested here too, so a stop need not wait for
        // the clock.
        uint32_t now = bios_tick_count();
        while (now == last_tick && !engine_stop_request) now = bios_tick_count();
        last_tick = now;
    }
    disable_interrupts();
}

uint16_t printer_put(uint8_t byte) {
    if (port_is_quiet()) return 0;
    printer_send(byte);
    // A time-out on this byte: no mark after it, no wait for the voice.
    if (port_quiet) return 0;
    if (!pacing_active || !index_pacing || !is_accent_mini) return 0;
    // The wait comes after the byte has gone out but before its own mark is counted. A stall count
    // of 0 skips the wait.
    if (pacing_wait_point && engine_stall_count != 0 && pacing_wait_point()) wait_for_voice();
    if (is_separator(byte)) {
        printer_send(index_mark_byte);
        marks_sent++;
    }
    return 0;
}

uint16_t console_put(uint8_t byte) {
    char c = (char)byte;
    // Handle 1 is DOS standard output, so this path follows redirection and ignores quiet spells.
    dos_write(1, &c, 1);
    return 0;
}
