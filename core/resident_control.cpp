#include "core/resident_control.h"

#include "core/key_tables.h"
#include "core/refusal_tones.h"
#include "core/review_mode.h"
#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/overlay.h"
#include "platform/saved_vectors.h"
#include "platform/text.h"

// Another start finds this text at the same offset of the resident copy's
// segment; a copy of another version keeps it elsewhere and is not taken for
// this one.
RESIDENT char resident_signature[9] = "ORVO1.06";
RESIDENT uint16_t command_vector = 0;

// The caller's frame while a command runs, for the presence answer.
static RESIDENT Regs* command_frame = nullptr;

namespace {

enum : uint8_t { first_user_vector = 0x60, last_user_vector = 0x67 };
enum : uint8_t { block_more = 'M' };
// Ends a start that found the copy resident but had nothing to tell it.
enum : uint8_t { exit_already_resident = 2 };

}  // namespace

extern const ReviewKeyEntry resident_command_table[];
NEAR_TABLE_ROWS(ReviewKeyRow, resident_command_table) = {
    {0, no_command, 0},  // row 0 is never examined
    {command_quit, quit_command, 0},
    {command_restart, restart_command, 0},
    {command_wait, wait_command, 0},
    {command_presence, presence_command, 0},
    {0, nullptr, 0},
};
REVIEW_KEY_TABLE_EMIT(resident_command_table)

namespace {

struct HookedVector {
    uint8_t number;
    EntryPoint entry;
    SavedVector saved;
};
// The order in which quit checks them; uninstall puts them back likewise.
const HookedVector hooked_vectors[] = {
    {0x13, entry_disk, saved_disk},   {0x09, entry_keyboard, saved_keyboard},
    {0x10, entry_video, saved_video}, {0x28, entry_idle, saved_idle},
    {0x08, entry_timer, saved_timer}, {0x16, entry_keyboard_service, saved_keyboard_service},
};

uint16_t data_segment() { return far_address(resident_signature).segment; }

bool signature_at(uint16_t segment, const char* signature) {
    uint16_t offset = far_address(resident_signature).offset;
    for (uint16_t i = 0; signature[i]; i++) {
        if (peek8(segment, (uint16_t)(offset + i)) != (uint8_t)signature[i]) return false;
    }
    return true;
}

}  // namespace

START_ONLY uint16_t find_resident_copy(const char* signature) {
    // Data and code may lie in different segments; the other copy keeps the
    // same distance between them.
    uint16_t data_distance = (uint16_t)(data_segment() - entry_address(entry_command).segment);
    uint16_t free_vector = 0;
    for (uint16_t v = first_user_vector; v <= last_user_vector; v++) {
        FarPtr target = dos_get_vector((uint8_t)v);
        if (is_null(target)) {
            if (free_vector == 0) free_vector = v;
            continue;
        }
        if (signature_at((uint16_t)(target.segment + data_distance), signature)) return v;
    }
    if (free_vector != 0) {
        dos_set_vector((uint8_t)free_vector, entry_address(entry_command));
        command_vector = free_vector;
    }
    return 0;
}

START_ONLY void send_resident_command(uint16_t vector, int argc, char** argv) {
    uint16_t code = 0;
    if (argc > 1) {
        const char* word = argv[1];
        if (texts_equal(word, "quit"))
            code = command_quit;
        else if (texts_equal(word, "restart"))
            code = command_restart;
        else if (texts_equal(word, "wait"))
            code = command_wait;
    }
    if (code == 0) {
        dos_print(START_TEXT("\n\aProgram is already resident"));
        refusal_tones();
        dos_exit(exit_already_resident);
    }
    Regs r = regs_with_ax(code);
    raise_interrupt((uint8_t)vector, r);
    dos_exit(0);
}

void command_handler(Regs& r) {
    uint16_t row = find_table_row(resident_command_table, r.ax());
    command_frame = &r;
    uint16_t result = row != 0 ? key_handler(resident_command_table[row])(r.di()) : 0;
    command_frame = nullptr;
    r.set_ax(result);
}

uint16_t quit_command(uint16_t) {
    // A program hooked on top of this copy would be cut out of its chain if
    // the vectors went back: stay, suspended, until it is gone.
    for (const HookedVector& h : hooked_vectors) {
        if (dos_get_vector(h.number) != entry_address(h.entry)) {
            suspended = 1;
            return 1;
        }
    }
    uninstall();
    return 1;
}

uint16_t restart_command(uint16_t) {
    // A request for review mode or help made while suspended was not
    // honoured then; taken up now it would open review mode by itself and
    // take the next command typed at the prompt as review commands.
    review_request = 0;
    pending_review_key = 0;
    suspended = 0;
    return 0;
}

uint16_t wait_command(uint16_t) {
    suspended = 1;
    return 0;
}

uint16_t presence_command(uint16_t) {
    // The caller learns where the resident data lies from DX; nothing is
    // written at an offset the caller chose.
    if (command_frame) command_frame->set_dx(data_segment());
    return 1;
}

void uninstall() {
    release_overlays();
    for (const HookedVector& h : hooked_vectors) dos_set_vector(h.number, saved_vectors[h.saved]);
    if (command_vector != 0) {
        dos_set_vector((uint8_t)command_vector, FarPtr{0, 0});
        command_vector = 0;
    }

    // Frees every block this copy owns: its program and its environment.
    FarPtr lists = dos_list_of_lists();
    uint16_t block = peek16(lists.segment, (uint16_t)(lists.offset - 2));
    while (peek8(block, 0) == block_more) {
        uint16_t owner = peek16(block, 1);
        uint16_t size = peek16(block, 3);
        uint32_t next = (uint32_t)block + size + 1;
        if (owner == own_psp) dos_free_block((uint16_t)(block + 1));
        // A damaged chain must not send the walk round past the top of memory.
        if (next > 0xFFFF) break;
        block = (uint16_t)next;
    }
}
