#include "platform/bios_calls.h"

#include "platform/saved_vectors.h"

// Any resident object tells the program's own data segment.
RESIDENT uint8_t segment_anchor = 0;

namespace {

// Built in place where a call is made for every byte spoken. A new frame's
// registers are 0 but AX.
inline __attribute__((always_inline)) Regs frame_with_ax(uint16_t ax) {
    // The set_ functions replace only the low 16 bits of a register, so this zeroing is what
    // clears the upper halves.
    Regs r = {};
    r.ds = r.es = far_address(&segment_anchor).segment;
    r.set_ax(ax);
    return r;
}

}  // namespace

Regs regs_with_ax(uint16_t ax) { return frame_with_ax(ax); }

namespace {

uint16_t video_call(Regs& r) {
    raise_interrupt(0x10, r);
    return r.ax();
}

}  // namespace

uint8_t bios_shift_state() { return peek8(bios_data_segment, bios_shift_state_offset); }

uint32_t bios_tick_count() { return peek32(bios_data_segment, bios_tick_count_offset); }

// Bit 7 is dropped, so a stored 83h reads as mode 3.
uint8_t bios_video_mode() { return (uint8_t)(peek8(bios_data_segment, bios_video_mode_offset) & 0x7F); }

uint8_t bios_video_columns() { return peek8(bios_data_segment, bios_video_columns_offset); }

CursorPos video_get_cursor() {
    Regs r = regs_with_ax(0x0300);
    video_call(r);
    return CursorPos{r.dl(), r.dh()};
}

void video_set_cursor(CursorPos pos) {
    Regs r = regs_with_ax(0x0200);
    r.set_dh_dl(pos.row, pos.column);
    video_call(r);
}

RESIDENT FarPtr bios_video_entry = {0, 0};

void video_place_cursor(CursorPos pos) {
    if (is_null(bios_video_entry)) {
        video_set_cursor(pos);
        return;
    }
    Regs r = regs_with_ax(0x0200);
    r.set_dh_dl(pos.row, pos.column);
    call_far(bios_video_entry, r);
}

uint8_t video_mode() {
    Regs r = regs_with_ax(0x0F00);
    video_call(r);
    return r.al();
}

uint8_t video_columns() {
    Regs r = regs_with_ax(0x0F00);
    video_call(r);
    return r.ah();
}

uint16_t video_read_cell() {
    Regs r = regs_with_ax(0x0800);
    return video_call(r);
}

void video_write_cell(uint8_t ch, uint8_t attribute, uint16_t count) {
    Regs r = regs_with_ax((uint16_t)(0x0900 | ch));
    // The attribute is one byte, so it lands in BL and BH stays 0, the page.
    r.set_bx(attribute);
    r.set_cx(count);
    video_call(r);
}

void video_teletype(uint8_t ch) {
    Regs r = regs_with_ax((uint16_t)(0x0E00 | ch));
    video_call(r);
}

void video_scroll_up(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right) {
    Regs r = regs_with_ax((uint16_t)(0x0600 | lines));
    // Function 06h takes the attribute for the blank lines in BH, not BL: 07h becomes BX = 0700h.
    r.set_bx((uint16_t)(attribute << 8));
    r.set_cx((uint16_t)(top << 8 | left));
    r.set_dx((uint16_t)(bottom << 8 | right));
    video_call(r);
}

START_ONLY void video_clear_screen() {
    video_scroll_up(0, 0x07, 0, 0, 24, 79);
    video_set_cursor(CursorPos{0, 0});
}

uint16_t keyboard_read() {
    Regs r = regs_with_ax(0x0000);
    raise_interrupt(0x16, r);
    return r.ax();
}

bool keyboard_peek(uint16_t& key) {
    Regs r = regs_with_ax(0x0100);
    raise_interrupt(0x16, r);
    // Function 1 leaves the key in the buffer. AX is stored even when no key waits, so key means
    // something only when the result is true.
    key = r.ax();
    return !r.zero();
}

uint16_t serial_call(FarPtr entry, uint8_t function, uint8_t data, uint16_t port) {
    return call_far_ax_dx(entry, (uint16_t)(function << 8 | data), port);
}

uint16_t printer_call(FarPtr entry, uint8_t function, uint8_t data, uint16_t printer, uint16_t* dx_out) {
    Regs r = frame_with_ax((uint16_t)(function << 8 | data));
    r.set_dx(printer);
    call_far(entry, r);
    if (dx_out) *dx_out = r.dx();
    return r.ax();
}

uint16_t raw_key_service(uint16_t ax, bool* zero_flag) {
    Regs r = regs_with_ax(ax);
    r.flags = flag_interrupt;
    call_far(saved_vectors[saved_keyboard_service], r);
    if (zero_flag) *zero_flag = r.zero();
    return r.ax();
}

void send_end_of_interrupt() { port_out(interrupt_controller, end_of_interrupt); }

RESIDENT uint8_t dialog_waiting = 0;

uint16_t get_key() {
    // Through the vector, so our own keyboard-service hook sees the key as
    // it sees an application's (echo, the last key read); but a reading key
    // pressed meanwhile starts no script here: a dialog's Left or Backspace
    // edits the answer and a reader's Right reads on.
    dialog_waiting++;
    uint16_t key = keyboard_read();
    // A count rather than a flag: if one wait starts inside another, it goes to 2 and back to 1,
    // and the outer wait still shows.
    dialog_waiting--;
    return key;
}
