// The simulated BIOS: timer, keyboard, keyboard service, video, serial,
// printer and disk services as host handlers on the vector table, the BIOS
// data area, text video memory and the speaker.
#include <string.h>

#include "platform/bios_calls.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/machine_internal.h"

namespace sim {

namespace {

// Registers host functions at fixed far addresses and points interrupt vectors at them, so a
// simulated program reaches them through the table just as it would reach a real BIOS. The
// handlers share their state through low memory: the mode, cursor shape, tick count, shift flags
// and key buffer are plain bytes that programs may read or change too. A scan code travels from
// the keyboard handler into the ring buffer, and the keyboard service takes it out again. Serial
// and printer calls work on per-port records that script the answers. Speaker writes and spins are
// turned into a list of tones. install_bios has to run before the rest has any meaning.
enum : uint16_t {
    bios_timer_offset = 0xFEA5,
    bios_keyboard_offset = 0xE987,
    bios_video_offset = 0xF065,
    bios_disk_offset = 0xEC59,
    bios_serial_offset = 0xE739,
    bios_keyboard_service_offset = 0xE82E,
    bios_printer_offset = 0xEFD2,
    bios_iret_offset = 0xFF53,
    buffer_start = 0x1E,
    buffer_end = 0x3E,
};

// ZF tells the caller of the key poll whether a key is waiting; the other flags pass through
// unchanged.
void set_zero(Regs& r, bool on) { r.flags = (uint16_t)(on ? r.flags | flag_zero : r.flags & ~flag_zero); }
void set_carry(Regs& r, bool on) { r.flags = (uint16_t)(on ? r.flags | flag_carry : r.flags & ~flag_carry); }

}  // namespace

// The order matters: all 256 vectors first get a handler that does nothing, then 60h to 67h are
// cleared to 0:0, and the real services overwrite their own entries last. Run in another order,
// the general loop would wipe them.
void Machine::Impl::install_bios() {
    for (int n = 0; n < 256; n++) set_vector((uint8_t)n, FarPtr{bios_iret_offset, bios_segment});
    for (int n = 0x60; n <= 0x67; n++) set_vector((uint8_t)n, FarPtr{0, 0});
    add_service(FarPtr{bios_iret_offset, bios_segment}, &Impl::no_service);
    struct BiosService {
        uint8_t number;
        uint16_t offset;
        Service handler;
    };
    const BiosService services[] = {
        {0x08, bios_timer_offset, &Impl::bios_timer},
        {0x09, bios_keyboard_offset, &Impl::bios_keyboard},
        {0x10, bios_video_offset, &Impl::bios_video},
        {0x14, bios_serial_offset, &Impl::bios_serial},
        {0x16, bios_keyboard_service_offset, &Impl::bios_keyboard_service},
        {0x17, bios_printer_offset, &Impl::bios_printer},
    };
    // A handler is bound to its address, and the vector is set as a separate step. A program can
    // therefore replace the vector and still chain to the old address it saved.
    for (const BiosService& s : services) {
        FarPtr at{s.offset, bios_segment};
        add_service(at, s.handler);
        set_vector(s.number, at);
    }
    FarPtr disk{bios_disk_offset, bios_segment};
    // Every disk request reports success: AH becomes 0, carry is cleared and AL is kept. No data
    // is moved.
    add_handler(disk, [](Regs& r) {
        r.set_ax((uint16_t)(r.ax() & 0x00FF));
        set_carry(r, false);
    });
    set_vector(0x13, disk);

    // BIOS data area: colour text mode 3, 80 x 25, keyboard buffer empty.
    linear(0x410) = 0x21;  // equipment: 80-column colour
    // Memory size in KiB, low byte first: 0x80 and 0x02 make 0x0280, which is 640.
    linear(0x413) = 0x80;  // 640 KiB
    linear(0x414) = 0x02;
    // Head, then tail, of the key buffer as offsets from segment 40h. Equal values mean empty.
    linear(0x41A) = buffer_start;
    linear(0x41C) = buffer_start;
    linear(0x480) = buffer_start;
    linear(0x482) = buffer_end;
    // The mode has to be stored before the cells are filled below, because cell() picks the video
    // segment from this byte.
    linear(0x449) = 3;
    linear(0x44A) = 80;
    linear(0x44C) = 0xA0;  // 4000-byte page
    linear(0x44D) = 0x0F;
    linear(0x460) = 0x07;  // cursor shape
    linear(0x461) = 0x06;
    // Base port of the display controller, low byte first: 0x03D4 for colour. A mode set changes
    // the low byte alone.
    linear(0x463) = 0xD4;
    linear(0x464) = 0x03;
    // The last row's number, not the count of rows.
    linear(0x484) = 24;
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < 80; col++) {
            cell(col, row, 0) = ' ';
            cell(col, row, 1) = 0x07;
        }
}

// --- screen -----------------------------------------------------------------

uint16_t Machine::Impl::video_segment() { return linear(0x449) == 7 ? 0xB000 : 0xB800; }

// Returns a reference into video memory, so it serves for reading and writing; which is 0 for the
// character and 1 for its attribute. Column 5 of row 2 in colour mode is (2 * 80 + 5) * 2 = 330
// bytes in, at 0xB8000 + 0x14A = 0xB814A. Nothing is range-checked here, so callers must keep
// column and row on the screen.
uint8_t& Machine::Impl::cell(int column, int row, int which) {
    uint32_t at = ((uint32_t)video_segment() << 4) + (uint32_t)(row * 80 + column) * 2 + (uint32_t)which;
    return linear(at);
}

// Bounds are inclusive. Bottom and right are cut to the screen, and an inverted window does
// nothing.
void Machine::Impl::scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    if (bottom > 24) bottom = 24;
    if (right > 79) right = 79;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // Zero lines clears the whole window, and so does a count above its height.
    if (lines == 0 || lines > height) lines = height;
    // Rows are filled from the top, because each takes its content from a row below that has not
    // been overwritten yet. With top 0, bottom 24 and one line, rows 0 to 23 copy rows 1 to 24 and
    // row 24 is blanked.
    for (int row = top; row <= bottom; row++)
        for (int col = left; col <= right; col++) {
            int from = row + lines;
            if (from <= bottom) {
                cell(col, row, 0) = cell(col, from, 0);
                cell(col, row, 1) = cell(col, from, 1);
            } else {
                cell(col, row, 0) = ' ';
                cell(col, row, 1) = attribute;
            }
        }
}

void Machine::Impl::scroll_down(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    if (bottom > 24) bottom = 24;
    if (right > 79) right = 79;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    // The mirror of scroll_up: the source lies above, so the walk goes from the bottom. Going from
    // the top would copy the first rows over and over.
    for (int row = bottom; row >= top; row--)
        for (int col = left; col <= right; col++) {
            int from = row - lines;
            if (from >= top) {
                cell(col, row, 0) = cell(col, from, 0);
                cell(col, row, 1) = cell(col, from, 1);
            } else {
                cell(col, row, 0) = ' ';
                cell(col, row, 1) = attribute;
            }
        }
}

// Writes a character and moves the cursor, leaving the cell's attribute as it was. Column and row
// are 0-based here. Backspace moves without erasing and stops at column 0.
void Machine::Impl::teletype(uint8_t ch) {
    int col = cursor_column(), row = cursor_row();
    // A program may have put the cursor off the screen; it is pulled back before cell() is used.
    if (col > 79) col = 79;
    if (row > 24) row = 24;
    switch (ch) {
        case 7: return;  // the bell: the speaker is not modelled for it
        case 8:
            if (col > 0) col--;
            break;
        case '\r': col = 0; break;
        case '\n': row++; break;
        default:
            cell(col, row, 0) = ch;
            // Column 79 wraps at once: the cursor goes to column 0 of the next row, and on row 24
            // that scrolls the screen.
            if (++col == 80) {
                col = 0;
                row++;
            }
            break;
    }
    if (row > 24) {
        // The new line takes the attribute of the cell the cursor was on.
        scroll_up(1, cell(col, 24, 1), 0, 0, 24, 79);
        row = 24;
    }
    set_cursor((uint8_t)col, (uint8_t)row);
}

void Machine::Impl::bios_video(Regs& r) {
    switch (r.ah()) {
        case 0x00: {
            uint8_t mode = (uint8_t)(r.al() & 0x7F);
            // Any mode other than 7 is treated as mode 3. The byte is written before the clearing
            // scroll so that the scroll reaches the new mode's video segment.
            linear(0x449) = mode == 7 ? 7 : 3;
            linear(0x463) = mode == 7 ? 0xB4 : 0xD4;
            // Bit 7 of AL asks to keep the screen's content; the cursor goes home either way.
            if (!(r.al() & 0x80)) scroll_up(0, 0x07, 0, 0, 24, 79);
            set_cursor(0, 0);
            break;
        }
        case 0x01:
            linear(0x460) = r.cl();
            linear(0x461) = r.ch();
            break;
        case 0x02:
            // Page 0 is the one page, so a request for another leaves the cursor where it is.
            if (r.bh() == 0) set_cursor(r.dl(), r.dh());
            break;
        case 0x03:
            r.set_dh_dl(cursor_row(), cursor_column());
            r.set_cx((uint16_t)(linear(0x461) << 8 | linear(0x460)));
            break;
        case 0x05: break;  // one page only
        case 0x06:
            scroll_up(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            break;
        case 0x07:
            scroll_down(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            break;
        case 0x08: {
            // The position is clamped to the screen before the cell is read, as the cursor can be
            // parked outside it.
            int col = cursor_column() > 79 ? 79 : cursor_column(), row = cursor_row() > 24 ? 24 : cursor_row();
            r.set_ah_al(cell(col, row, 1), cell(col, row, 0));
            break;
        }
        case 0x09:
        case 0x0A: {
            // Cells are counted straight through the screen, so a run wraps to the next row and
            // stops at cell 2000. From column 78 of row 0, a count of 4 fills columns 78 and 79,
            // then 0 and 1 of row 1. The cursor does not move.
            int at = cursor_row() * 80 + cursor_column();
            for (uint16_t i = 0; i < r.cx() && at < 2000; i++, at++) {
                cell(at % 80, at / 80, 0) = r.al();
                // Function 0Ah writes characters alone and keeps the colours already there.
                if (r.ah() == 0x09) cell(at % 80, at / 80, 1) = r.bl();
            }
            break;
        }
        case 0x0E: teletype(r.al()); break;
        // AH gets the column count, AL the mode and BH the page, which is 0; BL is kept.
        case 0x0F: r.set_ah_al(80, linear(0x449)); r.set_bx((uint16_t)(r.bx() & 0x00FF)); break;
        default: break;
    }
}

// --- clock ---------------------------------------------------------------------

void Machine::Impl::bios_timer(Regs&) {
    // The tick count is a 32-bit number stored low byte first. It is read from memory each time,
    // so a value that a program writes there is carried on from.
    uint32_t t = (uint32_t)linear(0x46C) | (uint32_t)linear(0x46D) << 8 | (uint32_t)linear(0x46E) << 16 |
                 (uint32_t)linear(0x46F) << 24;
    t++;
    linear(0x46C) = (uint8_t)t;
    linear(0x46D) = (uint8_t)(t >> 8);
    linear(0x46E) = (uint8_t)(t >> 16);
    linear(0x46F) = (uint8_t)(t >> 24);
    // The user tick hook gets a fresh register set with the interrupt flag clear, so the
    // interrupted program's registers are not passed to it. It goes through the vector, which lets
    // programs hook 1Ch.
    Regs user = {};
    user.flags = 0x0002;
    raise_interrupt(0x1C, user);
    // The end of interrupt comes after the hook, as on a PC, where the controller holds back
    // further timer interrupts until then.
    port_out(interrupt_controller, end_of_interrupt);
}

// --- keyboard --------------------------------------------------------------------

bool Machine::Impl::buffer_empty() { return linear(0x41A) == linear(0x41C); }

// Adds a key word at the tail. One of the 16 slots stays free, since a completely full ring would
// have head equal to tail and look empty; it therefore holds 15 keys.
bool Machine::Impl::buffer_push(uint16_t word) {
    uint8_t tail = linear(0x41C);
    uint8_t next = (uint8_t)(tail + 2);
    // The tail wraps at the end: from 0x3C the next offset would be 0x3E, so it becomes 0x1E.
    if (next >= buffer_end) next = buffer_start;
    if (next == linear(0x41A)) return false;  // full: the key is lost
    linear(0x400u + tail) = (uint8_t)word;
    linear(0x400u + tail + 1) = (uint8_t)(word >> 8);
    linear(0x41C) = next;
    return true;
}

// Does not check for an empty buffer; callers test buffer_empty() first, or they get a stale word.
uint16_t Machine::Impl::buffer_peek() {
    uint8_t head = linear(0x41A);
    return (uint16_t)(linear(0x400u + head) | linear(0x400u + head + 1) << 8);
}

uint16_t Machine::Impl::buffer_pop() {
    uint16_t word = buffer_peek();
    uint8_t head = (uint8_t)(linear(0x41A) + 2);
    if (head >= buffer_end) head = buffer_start;
    linear(0x41A) = head;
    return word;
}

void Machine::Impl::bios_keyboard(Regs&) {
    // The state is kept where a real BIOS keeps it, so that a program that
    // withholds a byte from it sees what it would on a PC: 0040:0018 holds
    // the left Ctrl and Alt and the held locks, 0040:0096 the right Ctrl and
    // Alt and whether the last byte was an E0 prefix.
    enum : uint8_t {
        left_ctrl = 0x01, left_alt = 0x02, held_scroll = 0x10, held_num = 0x20, held_caps = 0x40, held_insert = 0x80,
        last_e0 = 0x02, right_ctrl = 0x04, right_alt = 0x08,
    };
    // The port is read once, and all the decoding below works on that byte.
    uint8_t code = port_in(keyboard_data_port);
    // These are references into memory, so each change is visible to programs at once and later
    // steps see it.
    uint8_t& shift = linear(0x417);
    uint8_t& flags2 = linear(0x418);
    uint8_t& flags3 = linear(0x496);
    auto set = [](uint8_t& byte, uint8_t bit, bool on) { byte = (uint8_t)(on ? byte | bit : byte & ~bit); };
    // The prefix mark left by the previous byte is read before the next line replaces it. For E0
    // 1D, the first byte sets the mark and the second finds it, clears it and counts as the right
    // Ctrl.
    bool prefixed = (flags3 & last_e0) != 0;
    set(flags3, last_e0, code == 0xE0);
    if (code != 0xE0 && code != 0xE1) {
        bool release = (code & 0x80) != 0;
        uint8_t make = (uint8_t)(code & 0x7F);
        bool modifier = true;
        switch (make) {
            case 0x2A:
                // A prefixed 2A or 36 is one of the extra shift codes that keyboards send around
                // grey keys, so it must not change the shift state.
                if (!prefixed) shift = (uint8_t)(release ? shift & ~shift_left : shift | shift_left);
                break;
            case 0x36:
                if (!prefixed) shift = (uint8_t)(release ? shift & ~shift_right : shift | shift_right);
                break;
            case 0x1D:
                if (prefixed)
                    set(flags3, right_ctrl, !release);
                else
                    set(flags2, left_ctrl, !release);
                break;
            case 0x38:
                if (prefixed)
                    set(flags3, right_alt, !release);
                else
                    set(flags2, left_alt, !release);
                break;
            case 0x46:
            case 0x45:
            case 0x3A: {
                uint8_t held = make == 0x46 ? held_scroll : make == 0x45 ? held_num : held_caps;
                uint8_t bit = make == 0x46 ? shift_scroll_lock : make == 0x45 ? shift_num_lock : shift_caps_lock;
                if (prefixed) {
                    modifier = false;  // grey keys sharing the codes
                    break;
                }
                // A lock flips on the first press. The held bit stops the repeats of a key kept
                // down from flipping it again.
                if (!release && !(flags2 & held)) shift ^= bit;
                set(flags2, held, !release);
                break;
            }
            default: modifier = false; break;
        }
        if (make == 0x1D || make == 0x38) {
            // The combined Ctrl and Alt bits are worked out anew from both sides. With both Ctrl
            // keys down, releasing the left one leaves the combined bit set.
            bool ctrl = (flags2 & left_ctrl) || (flags3 & right_ctrl);
            bool alt = (flags2 & left_alt) || (flags3 & right_alt);
            shift = (uint8_t)((shift & ~(shift_ctrl | shift_alt)) | (ctrl ? shift_ctrl : 0) | (alt ? shift_alt : 0));
        }
        if (!modifier && !release) {
            // Insert flips its state under the same first-press rule, unless Ctrl or Alt is down.
            // The held bit is updated only after this test, at the end of the block.
            if (make == 0x52 && !(flags2 & held_insert) && !(shift & (shift_ctrl | shift_alt))) shift ^= shift_insert;
            uint16_t word = scan_to_key_word(make, shift, prefixed);
            // A word of 0 means that the key types nothing. When the buffer is full the push fails
            // and the key is dropped.
            if (word != 0) buffer_push(word);
        }
        if (make == 0x52) set(flags2, held_insert, !release);
    }
    uint8_t b = port_in(port_b);
    // Raising bit 7 and restoring the old value acknowledges the byte to the keyboard. The other
    // bits, among them the speaker's, are written back unchanged.
    port_out(port_b, (uint8_t)(b | 0x80));
    port_out(port_b, b);
    port_out(interrupt_controller, end_of_interrupt);
}

void Machine::Impl::bios_keyboard_service(Regs& r) {
    uint8_t function = r.ah();
    // The flag is taken from the caller's registers, since the machine's own interrupt state may
    // differ while the service runs.
    bool caller_interrupts = (r.flags & flag_interrupt) != 0;
    switch (function) {
        case 0x00:
        case 0x10: {
            // The BIOS waits with interrupts enabled.
            bool before = interrupts;
            // Set again after each wait below, so that every turn starts with interrupts on
            // whatever the last one left. The state before the call is put back at the end.
            interrupts = true;
            while (buffer_empty()) {
                tone_broken = true;  // time passes while the BIOS waits
                // Scheduled events are used up first; only when none is left does the machine wait
                // for a key.
                if (!events.empty())
                    deliver_unit();
                else
                    wait_for_key();
                interrupts = true;
            }
            interrupts = before;
            empty_polls = 0;
            r.set_ax(buffer_pop());
            break;
        }
        case 0x01:
        case 0x11:
            // An empty buffer gets one chance to fill before the answer is given, hence the second
            // test.
            if (buffer_empty()) keyboard_poll(caller_interrupts);
            if (buffer_empty()) {
                set_zero(r, true);
                // A program that polls without end would spin forever once the events run out.
                // After idle_polls empty answers in a row, or 10000 without an owner, the poll
                // waits for a key; this call still reports none.
                if (events.empty() && running && ++empty_polls >= (owner ? owner->idle_polls : 10000u)) {
                    empty_polls = 0;
                    wait_for_key();
                }
            } else {
                empty_polls = 0;
                set_zero(r, false);
                // The key stays in the buffer: a following read returns the same word.
                r.set_ax(buffer_peek());
            }
            break;
        case 0x02: r.set_ah_al(r.ah(), linear(0x417)); break;
        case 0x12: r.set_ax(linear(0x417)); break;
        default: break;
    }
}

// --- serial and printer ports ----------------------------------------------------

SIM_UNCHECKED void Machine::Impl::bios_serial(Regs& r) {
    uint16_t port = r.dx();
    if (port >= serial_ports) {
        r.set_ah_al(0x80, r.al());
        return;
    }
    SerialPort& s = serial[port];
    // The second value of a queued byte is the poll count at which it arrives. The test uses the
    // count before this call adds to it: with a value of 3, calls that find 0, 1 or 2 miss, and
    // the one that finds 3 gets the byte. Taking a byte does not reset the count.
    bool ready = !s.input.empty() && s.polls >= s.input.front().second;
    switch (r.ah()) {
        case 0x00:
            s.line_control = r.al();
            s.initialised = true;
            r.set_ah_al(0x60, 0xB0);
            break;
        case 0x01:
            // A port that does not answer records the attempt, lets the clock advance and returns
            // with the time-out bit set; the byte is not added to the output.
            if (s.no_answer) {
                s.timeouts++;
                wait_for_timeout(s.wait_ticks);
                r.set_ah_al(0x80 | 0x60, r.al());
                break;
            }
            s.output += (char)r.al();
            r.set_ah_al(0x60, r.al());
            break;
        case 0x02:
            s.polls++;
            if (ready) {
                r.set_ah_al(0x00, s.input.front().first);
                s.input.pop_front();
            } else {
                r.set_ah_al(0x80, 0);
            }
            break;
        case 0x03:
            // Asking for the status counts as a poll too, so a program that waits on it brings the
            // next byte nearer.
            s.polls++;
            r.set_ah_al((uint8_t)(0x60 | (ready ? 0x01 : 0x00)), 0xB0);
            break;
        default: break;
    }
}

// The BIOS's time-out loop: time passes, the caller sees only the clock moved.
void Machine::Impl::wait_for_timeout(uint32_t ticks) {
    // Adds the ticks straight to the stored count without raising any interrupt, so tick hooks do
    // not run. Two ticks on 0x0000FFFF give 0x00010001, stored as 01 00 01 00.
    uint32_t count = (uint32_t)linear(0x46C) | (uint32_t)linear(0x46D) << 8 | (uint32_t)linear(0x46E) << 16 |
                     (uint32_t)linear(0x46F) << 24;
    count += ticks;
    for (int i = 0; i < 4; i++) linear(0x46C + (uint32_t)i) = (uint8_t)(count >> (8 * i));
}

void Machine::Impl::bios_printer(Regs& r) {
    uint16_t port = r.dx();
    // An unknown port leaves all registers as they were.
    if (port >= printer_ports) return;
    PrinterPort& p = printer[port];
    switch (r.ah()) {
        case 0x00:
            if (p.no_answer) {
                p.timeouts++;
                wait_for_timeout(p.wait_ticks);
                r.set_ah_al(0x01, r.al());
                break;
            }
            p.output += (char)r.al();
            r.set_ah_al(0x90, r.al());
            break;
        case 0x01: r.set_ah_al(0x90, r.al()); break;
        case 0x02:
            r.set_ah_al(0x90, r.al());
            // The marks are handed out once in DH; later calls give 0 there. Without marks DX is
            // untouched.
            if (p.marks_set) {
                r.set_dh_dl(p.marks, r.dl());
                p.marks = 0;
            }
            break;
        default: break;
    }
}

// --- speaker ---------------------------------------------------------------------

void Machine::Impl::speaker_write(uint8_t value) {
    port61 = value;
    // Bit 1 drives the speaker. Writes that leave it unchanged end here, so they neither split nor
    // lengthen a tone.
    bool high = (value & 0x02) != 0;
    if (high == speaker_high) return;
    speaker_high = high;
    if (high) {
        // The low time just ended is kept until the next fall, where it decides whether the period
        // continues the tone.
        gap_before_high = since_change;
        since_change = 0;
        return;
    }
    // Reached on the fall, when the high time is known. With spins of 100 high, 100 low and 100
    // high, the first fall opens a tone of half period 100 and the second finds gap and high time
    // both 100, so cycles becomes 2.
    uint64_t high_time = since_change;
    since_change = 0;
    // One period: high for the half period, then low for as long before the
    // next one; anything else starts a new tone.
    if (tone_open && !tone_broken && !tones.empty() && gap_before_high == tones.back().half_period &&
        high_time == tones.back().half_period) {
        tones.back().cycles++;
        tones.back().pause_after = 0;
        return;
    }
    Tone t;
    t.cycles = 1;
    t.half_period = high_time > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)high_time;
    t.pause_after = 0;
    tones.push_back(t);
    tone_open = true;
    tone_broken = false;
}

// Spins are the unit of time for the speaker: the count goes to the current level, high or low.
void Machine::Impl::spin(uint32_t count) {
    since_change += count;
    held_spins += count;
    if (held_spins > longest_hold) longest_hold = held_spins;
    if (speaker_high || !tone_open || tones.empty()) return;
    Tone& t = tones.back();
    // The first half period of silence belongs to the last cycle, and what exceeds it is the
    // pause. With a half period of 100, 350 low spins give a pause of 250. It is recomputed at
    // each spin, and set back to 0 if the tone goes on.
    uint64_t pause = since_change > t.half_period ? since_change - t.half_period : 0;
    t.pause_after = pause > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)pause;
}

}  // namespace sim
