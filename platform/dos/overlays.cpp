// Bringing a group of review-mode code into the shared area: from extended
// memory when an XMS driver took a copy at installation, otherwise from
// ORVO.COM itself, where each group lies past what DOS loads.
#include "platform/overlay.h"

#include "platform/dos/dos_internal.h"
#include "platform/dos_calls.h"

extern "C" {
// From the linker script: the area, where the groups after the first are
// stored (counted as if the image went on past the start's code), and each
// group's size.
extern char __overlay_area[];
extern const char __overlay_load[];
extern const uint16_t __group_sizes[overlay_group_count];
}

namespace {

// The image starts at 100h of the segment and 32 bytes into the file, behind
// the MZ header.
enum : uint16_t { image_origin = 0x100, file_header_bytes = 32, program_path_size = 80 };

// The XMS move of function 0Bh; a handle of 0 is conventional memory, its
// offset then a segment:offset pair.
struct __attribute__((packed)) XmsMove {
    uint32_t length;  // even
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t target_handle;
    uint32_t target_offset;
};

RESIDENT char program_path[program_path_size] = "";
// DOS loads the first group in the area with the start.
RESIDENT uint8_t group_in_area = overlay_load;
RESIDENT uint32_t xms_entry = 0;
RESIDENT uint16_t xms_handle = 0;
// Each group's sum as the start read it: a group read later from a file that
// has changed since (another version, a read error DOS was told to ignore)
// is not run.
RESIDENT uint16_t group_sums[overlay_group_count] = {};

uint16_t group_size(uint8_t group) { return __group_sizes[group]; }

uint32_t area_far() {
    FarPtr area = far_address(__overlay_area);
    return (uint32_t)area.segment << 16 | area.offset;
}

// AX 1 is success for every XMS function.
bool xms_call(Regs& r) {
    orvo_call_xms(xms_entry, &r);
    return r.ax() == 1;
}

bool xms_move(uint16_t source_handle, uint32_t source_offset, uint16_t target_handle, uint32_t target_offset,
              uint16_t length) {
    XmsMove move = {length, source_handle, source_offset, target_handle, target_offset};
    Regs r = {};
    r.set_ax(0x0B00);
    r.ds = far_address(&move).segment;
    r.es = r.ds;
    r.set_si((uint16_t)(uintptr_t)&move);
    return xms_call(r);
}

// The groups one after another (sizes are even), as they are stored in the
// file but for the first, which is stored where it runs.
uint32_t xms_offset(uint8_t group) {
    uint32_t at = 0;
    for (uint8_t g = 0; g < group; g++) at += group_size(g);
    return at;
}

uint32_t group_position(uint8_t group) {
    if (group == 0) return (uint32_t)(uintptr_t)__overlay_area;
    return (uint32_t)(uintptr_t)__overlay_load + xms_offset(group) - group_size(0);
}

bool read_from_program_file(uint8_t group) {
    if (program_path[0] == '\0') return false;
    int handle = dos_open(program_path, 0);
    if (handle < 0) return false;
    uint32_t at = file_header_bytes + group_position(group) - image_origin;
    uint16_t size = group_size(group);
    bool whole = dos_seek(handle, (long)at, 0) == (long)at && dos_read(handle, __overlay_area, size) == (int)size;
    dos_close(handle);
    return whole;
}

uint16_t area_sum(uint16_t size) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < size; i++) sum = (uint16_t)((uint16_t)(sum << 1 | sum >> 15) + (uint8_t)__overlay_area[i]);
    return sum;
}

void free_extended_memory(uint16_t handle) {
    Regs r = {};
    r.set_ax(0x0A00);
    r.set_dx(handle);
    xms_call(r);
}

// The program's own path follows the environment's strings (DOS 3 and
// later): after the empty string, a count word, then the path.
START_ONLY void note_program_path() {
    uint16_t environment = peek16(dos_get_psp(), 0x2C);
    if (environment == 0) return;
    uint16_t offset = 0;
    while (offset < 0x7FF0 && (peek8(environment, offset) != 0 || peek8(environment, (uint16_t)(offset + 1)) != 0))
        offset++;
    offset = (uint16_t)(offset + 4);
    for (uint16_t i = 0; i < program_path_size; i++) {
        char c = (char)peek8(environment, (uint16_t)(offset + i));
        program_path[i] = c;
        if (c == '\0') return;
    }
    program_path[0] = '\0';  // too long to keep: only extended memory can serve
}

// A block for all the groups, or 0 without a driver or the memory.
START_ONLY uint16_t extended_memory_block() {
    Regs r = {};
    r.set_ax(0x4300);
    raise_interrupt(0x2F, r);
    if (r.al() != 0x80) return 0;
    r = Regs{};
    r.set_ax(0x4310);
    raise_interrupt(0x2F, r);
    xms_entry = (uint32_t)r.es << 16 | r.bx();
    uint32_t total = xms_offset(overlay_group_count);
    r = Regs{};
    r.set_ax(0x0900);
    r.set_dx((uint16_t)((total + 1023) / 1024));
    return xms_call(r) ? r.dx() : 0;
}

}  // namespace

START_ONLY void prepare_overlays() {
    note_program_path();
    uint16_t handle = extended_memory_block();
    for (uint8_t g = 0; g < overlay_group_count; g++) {
        if (!read_from_program_file(g)) {
            // Unreadable now, the file will serve no better later.
            program_path[0] = '\0';
            group_in_area = overlay_none;
            if (handle != 0) free_extended_memory(handle);
            return;
        }
        group_sums[g] = area_sum(group_size(g));
        group_in_area = g;
        if (handle != 0 && !xms_move(0, area_far(), handle, xms_offset(g), group_size(g))) {
            free_extended_memory(handle);
            handle = 0;
        }
    }
    xms_handle = handle;
}

void release_overlays() {
    if (xms_handle == 0) return;
    free_extended_memory(xms_handle);
    xms_handle = 0;
}

bool bring_in_overlay(OverlayGroup group) {
    if (group >= overlay_group_count) return false;
    if (group_in_area == group) return true;
    group_in_area = overlay_none;
    bool done = (xms_handle != 0 && xms_move(xms_handle, xms_offset(group), 0, area_far(), group_size(group))) ||
                (read_from_program_file(group) && area_sum(group_size(group)) == group_sums[group]);
    if (done) group_in_area = group;
    return done;
}
