#include "core/review_mode.h"

#include "core/dos_flags.h"
#include "core/key_tables.h"
#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/saved_vectors.h"
#include "review/review_cursor.h"
#include "speech/beeper.h"

RESIDENT uint16_t review_request = 0;
RESIDENT uint16_t suspended = 0;
RESIDENT uint16_t leave_request = 0;
RESIDENT uint16_t own_psp = 0;
RESIDENT uint16_t psp_location_count = 0;
RESIDENT uint16_t psp_locations[2] = {0, 0};
RESIDENT uint16_t saved_psp = 0;
RESIDENT FarPtr own_dta = {0, 0};
RESIDENT uint16_t review_stack_offset = 0;

// The interrupted program's DOS state, put back when review mode ends.
static RESIDENT FarPtr saved_critical_error_vector = {0, 0};
static RESIDENT uint8_t saved_break_check = 0;
static RESIDENT FarPtr saved_dta = {0, 0};

namespace {

enum : uint16_t { help_command_key = 0x2368, critical_error_vector = 0x24 };

void set_current_psp(uint16_t psp) {
    for (uint16_t i = 0; i < psp_location_count && i < 2; i++) poke16(indos_flag.segment, psp_locations[i], psp);
}

// Runs on the review stack: DOS is safe to use here, as our own process.
void review_mode_body() {
    enable_interrupts();
    saved_critical_error_vector = dos_get_vector(critical_error_vector);
    dos_set_vector(critical_error_vector, entry_address(entry_critical_error));
    saved_break_check = dos_get_break_check();
    dos_set_break_check(0);
    saved_dta = dos_get_dta();
    if (!is_null(own_dta)) dos_set_dta(own_dta);
    if (psp_location_count) {
        saved_psp = peek16(indos_flag.segment, psp_locations[0]);
        set_current_psp(own_psp);
    }

    review_loop();

    if (psp_location_count) set_current_psp(saved_psp);
    dos_set_dta(saved_dta);
    dos_set_vector(critical_error_vector, saved_critical_error_vector);
    dos_set_break_check(saved_break_check);
}

}  // namespace

uint16_t review_mode_key(uint16_t) {
    // Once the loop has ended (its closing tones may still sound) the key
    // asks for review mode again.
    if (!in_review_mode || review_loop_depth == 0)
        review_request = 1;
    else
        leave_request = 1;
    return 1;
}

uint16_t help_key(uint16_t) {
    // Inside review mode the key does nothing: h is the help command there.
    if (review_loop_depth == 0) {
        pending_review_key = help_command_key;
        review_mode_key(0);
    }
    return 1;
}

uint16_t no_command(uint16_t) { return 0; }

void idle_hook(Regs& r) {
    if (!is_null(saved_vectors[saved_idle])) call_far(saved_vectors[saved_idle], r);
    // InDOS set here means DOS is waiting for console input, where the file
    // services are safe; with InDOS clear the tick takes the request.
    // The console read of the critical-error prompt idles too: not there.
    if (!suspended && !in_review_mode && review_request == 1 &&
        peek8(indos_flag.segment, indos_flag.offset) != 0 && !dos_in_critical_error()) {
        review_request = 0;
        enter_review_mode();
    }
}

void enter_review_mode() {
    in_review_mode = 1;
    if (review_stack_offset)
        run_on_stack(review_stack_offset, review_mode_body);
    else
        review_mode_body();
    enable_interrupts();
    in_review_mode = 0;
}

void critical_error_handler(Regs& r) {
    // AL 0: ignore. A disk error in a review command never reaches the
    // abort prompt; the command sees what DOS returns.
    r.set_ax((uint16_t)(r.ax() & 0xFF00));
}

void review_loop() {
    review_loop_depth++;
    tone();
    uint16_t key = pending_review_key;
    CursorPos at = video_get_cursor();
    saved_application_cursor[0] = (uint8_t)(at.column + 1);
    saved_application_cursor[1] = (uint8_t)(at.row + 1);
    review_cursor.column = saved_application_cursor[0];
    review_cursor.row = saved_application_cursor[1];

    while (!leave_request) {
        // Not get_key: the commands are where readings move the review cursor.
        if (key == 0) key = keyboard_read();
        if (key == key_escape) break;
        uint16_t row = find_table_row(review_key_table, key);
        if (row != 0)
            key_handler(review_key_table[row])(key_param(review_key_table[row]));
        else
            tone();
        if (pending_review_key != 0) {
            // A command started by the help key runs alone.
            pending_review_key = 0;
            break;
        }
        key = 0;
    }

    video_set_cursor(
        CursorPos{(uint8_t)(saved_application_cursor[0] - 1), (uint8_t)(saved_application_cursor[1] - 1)});
    review_loop_depth--;
    leave_request = 0;
    tones(2);
}

void find_psp_locations() {
    own_psp = dos_get_psp();
    psp_location_count = 0;
    FarPtr lists = dos_list_of_lists();
    uint16_t first_block = peek16(lists.segment, (uint16_t)(lists.offset - 2));
    uint32_t limit = (uint32_t)first_block << 4;
    uint16_t segment = indos_flag.segment;
    // Every word of DOS's data below the first memory block that holds our
    // PSP and follows a PSP change is a place DOS keeps the current process.
    for (uint32_t s = 0; s < 0xFFFF && psp_location_count < 2 && ((uint32_t)segment << 4) + s < limit; s++) {
        uint16_t offset = (uint16_t)s;
        if (peek16(segment, offset) != own_psp) continue;
        dos_set_psp((uint16_t)(own_psp + 1));
        if (peek16(segment, offset) == (uint16_t)(own_psp + 1)) psp_locations[psp_location_count++] = offset;
        dos_set_psp(own_psp);
    }
}
