#include "core/installation.h"

#include <stdarg.h>

#include "core/dos_flags.h"
#include "core/keyboard_hook.h"
#include "core/refusal_tones.h"
#include "core/resident_control.h"
#include "core/review_mode.h"
#include "core/timer_hook.h"
#include "files/config_file.h"
#include "files/file_names.h"
#include "platform/bios_calls.h"
#include "platform/dos_calls.h"
#include "platform/overlay.h"
#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/port_driver.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"
#include "speech/synth_start.h"
#include "windows/monitor.h"
#include "windows/new_text.h"

START_ONLY_DATA const BaudEntry baud_table[] = {
    {"150", 1}, {"300", 2}, {"600", 3}, {"1200", 4}, {"2400", 5}, {"4800", 6}, {"9600", 7}, {nullptr, 0},
};

RESIDENT uint16_t stack_reserve = stack_reserve_bytes;
// Where a refused start says why: the port its command line names (1 to 8,
// 0 none) and that port's line settings (0: the definition's own).
RESIDENT uint8_t refusal_port = 0;
RESIDENT uint8_t refusal_line_control = 0;
RESIDENT FarPtr entry_previous[entry_count] = {};

namespace {

// Exit status of a start that does not stay resident: the command line or
// the machine did not allow it.
enum : uint8_t { exit_refused = 1 };

enum : uint16_t { print_buffer_size = 256, max_resident_paragraphs = 0x1000, psp_environment = 0x2C };

struct CodeEntry {
    char first;
    uint8_t code;
};

START_ONLY_DATA const CodeEntry parity_codes[] = {{'o', 1}, {'n', 2}, {'e', 3}, {0, 0}};
START_ONLY_DATA const CodeEntry word_length_codes[] = {{'7', 2}, {'8', 3}, {0, 0}};
START_ONLY_DATA const CodeEntry stop_bit_codes[] = {{'1', 0}, {'2', 1}, {0, 0}};

START_ONLY_DATA const uint8_t saved_numbers[saved_vector_count] = {0x08, 0x09, 0x14, 0x17, 0x13, 0x10, 0x16, 0x28};

struct Hook {
    uint8_t number;
    EntryPoint entry;
};
START_ONLY_DATA const Hook hooks[] = {
    {0x08, entry_timer},  {0x09, entry_keyboard},         {0x13, entry_disk},
    {0x10, entry_video},  {0x16, entry_keyboard_service}, {0x28, entry_idle},
};

START_ONLY void print_format(const char* format, ...) {
    char text[print_buffer_size];
    va_list args;
    va_start(args, format);
    format_text_v(text, sizeof text, format, args);
    va_end(args);
    dos_print(text);
}

// Argument n of the command line (1 the first after the program), or null.
START_ONLY const char* argument(int argc, char** argv, int n) { return n < argc ? argv[n] : nullptr; }

// Frees the command vector claimed for this copy and ends the start.
[[noreturn]] START_ONLY void end_without_residency() {
    if (command_vector != 0) {
        dos_set_vector((uint8_t)command_vector, FarPtr{0, 0});
        command_vector = 0;
    }
    dos_exit(exit_refused);
}

// Code of the first character of an argument, or -1 (the message in
// message) when the table has none for it.
START_ONLY int character_code(const char* text, const CodeEntry* table, const char* what, const char* accepted,
                              char* message, size_t size) {
    for (const CodeEntry* e = table; e->first; e++) {
        if (text[0] == e->first) return e->code;
    }
    format_text(message, size, START_TEXT("\nInvalid %s %s.  Use %s.\n"), what, text, accepted);
    return -1;
}

// Port number 1 to 9 as written, or 0 for anything else.
START_ONLY uint16_t port_number(const char* text) {
    if (text[0] >= '1' && text[0] <= '9' && text[1] == '\0') return (uint16_t)(text[0] - '0');
    return 0;
}

// The serial settings of arguments 3 to 6 as a line control byte, or 0; the
// message says what is wrong, or what was set.
START_ONLY uint8_t serial_settings(int argc, char** argv, char* message, size_t size) {
    const char* baud = argument(argc, argv, 3);
    const BaudEntry* entry = baud_table;
    while (entry->code != 0 && !(baud && texts_equal(entry->text, baud))) entry++;
    if (entry->code == 0) {
        copy_text(message, size, START_TEXT("\nInvalid baud rate specified.  Try again.\n"));
        return 0;
    }

    // Absent settings keep these starting codes.
    int parity = 0, word = 2, stop = 0;
    const char* text = argument(argc, argv, 4);
    if (text && (parity = character_code(text, parity_codes, START_TEXT("parity"),
                                         START_TEXT("o (odd), n (none) or e (even)"), message, size)) < 0)
        return 0;
    text = argument(argc, argv, 5);
    if (text && (word = character_code(text, word_length_codes, START_TEXT("word length"), START_TEXT("7 or 8"),
                                       message, size)) < 0)
        return 0;
    text = argument(argc, argv, 6);
    if (text && (stop = character_code(text, stop_bit_codes, START_TEXT("stop bits"), START_TEXT("1 or 2"), message,
                                       size)) < 0)
        return 0;
    format_text(message, size, START_TEXT("parity = %x, stop = %x, wordlength = %x\n"), parity, stop, word);
    return (uint8_t)(entry->code * 32 + parity * 8 + stop * 4 + word);
}

// The message as plain text (the bell dropped, line ends as blanks, a CR to
// end the phrase) on the refusal's port. A time-out makes the port quiet, so
// a port with nothing behind it costs one wait.
START_ONLY void say_on_port(const char* message) {
    uint16_t port = refusal_port;
    uint8_t line_control = refusal_line_control;
    if (port == 0) return;
    SynthDefinition& definition = current_definition();
    definition.port = (uint16_t)(port - 1);
    saved_serial_entry = dos_get_vector(0x14);
    saved_printer_entry = dos_get_vector(0x17);
    void (*send)(uint8_t) = printer_send;
    if (port <= 4) {
        send = serial_send;
        Regs r = regs_with_ax(line_control ? line_control : definition.line_control);
        r.set_dx(definition.port);
        raise_interrupt(0x14, r);
    }
    const char* c = message;
    while ((uint8_t)*c - 1u < 0x1Fu) c++;
    for (; *c; c++) {
        if (*c == '\n') {
            if (c[1]) send(' ');
        } else if ((uint8_t)*c >= 0x20) {
            send((uint8_t)*c);
        }
    }
    send('\r');
}

// Ends a start that cannot go on: printed as before, and heard.
[[noreturn]] START_ONLY void refuse(const char* message) {
    dos_print(message);
    refusal_tones();
    say_on_port(message);
    end_without_residency();
}

[[noreturn]] START_ONLY void refuse_format(const char* format, ...) {
    char text[print_buffer_size];
    va_list args;
    va_start(args, format);
    format_text_v(text, sizeof text, format, args);
    va_end(args);
    refuse(text);
}

// The serial settings; with report, printed, and a refusal when they are
// not good. Its text buffer is on the stack only for the call, not under
// the configuration's load.
__attribute__((noinline)) START_ONLY uint8_t serial_settings_or_refuse(int argc, char** argv, bool report) {
    char message[print_buffer_size];
    uint8_t line_control = serial_settings(argc, argv, message, sizeof message);
    if (!report) return line_control;
    if (line_control == 0) refuse(message);
    dos_print(message);
    return line_control;
}

START_ONLY uint16_t resident_paragraphs(uint32_t data_end) { return (uint16_t)((data_end + stack_reserve + 8) / 16 + 1); }

// A copy resident without a command vector (none was free when it
// installed) still owns the keyboard vector, which tells us it is there.
START_ONLY bool copy_behind_keyboard_vector() {
    FarPtr keyboard = dos_get_vector(0x09);
    FarPtr signature = far_address(resident_signature);
    uint16_t segment = (uint16_t)(keyboard.segment + (signature.segment - entry_address(entry_keyboard).segment));
    if (keyboard.segment == entry_address(entry_keyboard).segment) return false;
    for (uint16_t i = 0; resident_signature[i]; i++) {
        if (peek8(segment, (uint16_t)(signature.offset + i)) != (uint8_t)resident_signature[i]) return false;
    }
    return true;
}

}  // namespace

START_ONLY int start_program(int argc, char** argv) {
    current_synth = synth_other;
    video_clear_screen();
    measure_system_speed();

    // A resident copy is commanded whatever this start's ORVOPATH: quit,
    // wait and restart need no path.
    uint16_t resident = find_resident_copy(resident_signature);
    if (resident != 0) {
        send_resident_command(resident, argc, argv);
        dos_exit(0);
    }

    // A refusal is said on the port named (the console shows the message
    // already), at its settings: read now, checked where they always were.
    const char* port_text = argument(argc, argv, 2);
    uint16_t port = port_text ? port_number(port_text) : 0;
    if (port < 9) refusal_port = (uint8_t)port;
    bool serial_given = argument(argc, argv, 3) && port != 0 && port <= 4;
    if (serial_given) refusal_line_control = serial_settings_or_refuse(argc, argv, false);

    char directory[path_prefix_size];
    int length = dos_get_environment("ORVOPATH", directory, sizeof directory);
    if (length == -2) {
        refuse_format(START_TEXT("\nORVOPATH is longer than %d characters.  ORVO IS NOT NOW RUNNING!\n"),
                      path_prefix_size - 1);
    }
    if (length >= 0) copy_text(path_prefix, path_prefix_size, directory);
    if (command_vector == 0 && copy_behind_keyboard_vector())
        refuse(START_TEXT("\n\aProgram is already resident"));

    const char* first = argument(argc, argv, 1);
    if (!first) {
        current_synth = synth_accent_mini;
        install_resident();
    }

    if (texts_equal(first, "other")) {
        current_synth = synth_other;
    } else {
        char name[file_name_size];
        if (!copy_text(name, sizeof name, first) || !add_default_extension(name, ".cfg") ||
            !copy_text(config_name, sizeof config_name, first)) {
            refuse_format(START_TEXT("\nFile name %s is too long.  ORVO IS NOT NOW RUNNING!\n"), first);
        }
        print_format(START_TEXT("Now loading file %s. \n"), name);
        cell_speech_muted = 1;
        if (!load_named_config_gate(0))
            refuse_format(START_TEXT("\aUnable to load file %s.  ORVO IS NOT NOW RUNNING!\n"), name);
        cell_speech_muted = 0;
    }

    if (port_text) {
        if (port == 0)
            refuse_format(START_TEXT("\nInvalid port number %s.  Use 1 to 4 for COM1 to COM4, 5 to 8 for LPT1 to LPT4 "
                                     "or 9 for the console.\n"),
                          port_text);
        current_definition().port = (uint16_t)(port - 1);
    }

    if (serial_given) {
        uint8_t line_control = serial_settings_or_refuse(argc, argv, true);
        current_definition().line_control = line_control;
        print_format(START_TEXT("\nSet to %x baud.\n"), line_control);
    }

    install_resident();
}

START_ONLY uint8_t parse_serial_arguments(int argc, char** argv) {
    char message[print_buffer_size];
    uint8_t line_control = serial_settings(argc, argv, message, sizeof message);
    dos_print(message);
    return line_control;
}

START_ONLY void measure_system_speed() {
    int32_t target = (int32_t)bios_tick_count() + 18;
    uint32_t count = 0;
    while ((int32_t)bios_tick_count() < target) count++;
    uint32_t speed = count / 1000;
    // A machine too fast for the 16-bit speed gets the largest one rather
    // than a wrapped, tiny one.
    system_speed = speed > 0xFFFF ? 0xFFFF : (uint16_t)speed;
    beep_length = 11;
    beep_pitch = 15;
    beep_separation = 15;
}

START_ONLY void install_resident() {
    // Checked before anything is hooked, so a refusal leaves the machine as
    // it was: the review stack must lie inside the one segment.
    uint32_t needed = (uint32_t)program_data_end() + stack_reserve + 8;
    if (needed / 16 + 1 > max_resident_paragraphs) {
        refuse(START_TEXT("\nORVO does not fit in one segment.  ORVO IS NOT NOW RUNNING!\n"));
    }

    indos_flag = dos_indos_address();
    critical_error_flag = dos_critical_error_address(indos_flag);
    own_dta = dos_get_dta();
    find_psp_locations();

    for (uint8_t i = 0; i < saved_vector_count; i++) saved_vectors[i] = dos_get_vector(saved_numbers[i]);
    // The port driver calls these directly; they are never hooked.
    saved_serial_entry = saved_vectors[saved_serial];
    saved_printer_entry = saved_vectors[saved_printer];
    bios_video_entry = saved_vectors[saved_video];
    prepare_hot_keys();
    for (const Hook& hook : hooks) {
        entry_previous[hook.entry] = dos_get_vector(hook.number);
        dos_set_vector(hook.number, entry_address(hook.entry));
    }

    // Known before review mode can first be entered, which the hooks allow
    // as soon as installation is done.
    // A .COM's offsets count from the PSP, as the paragraphs kept do: the
    // block's last byte is at paragraphs * 16 - 1.
    uint16_t paragraphs = resident_paragraphs(program_data_end());
    review_stack_offset = (uint16_t)((uint32_t)paragraphs * 16 - 4);

    installation_done = finish_installation();
    // The program's path is in the environment's block.
    prepare_overlays();
    // ORVOPATH was read at the start: the environment's block goes back to
    // DOS, and the PSP no longer names it.
    uint16_t environment = peek16(own_psp, psp_environment);
    if (environment != 0) {
        dos_free_block(environment);
        poke16(own_psp, psp_environment, 0);
    }
    dos_keep_resident(0, paragraphs);
}

START_ONLY uint16_t finish_installation() {
    stack_reserve = stack_reserve_bytes;
    CursorPos cursor = video_get_cursor();
    saved_application_cursor[0] = (uint8_t)(cursor.column + 1);
    saved_application_cursor[1] = (uint8_t)(cursor.row + 1);
    start_synthesizer();
    previous_shift_byte = bios_shift_state();
    background_task = background_tick;

    video_clear_screen();
    dos_print(START_TEXT("\n\n                                 Orvo Version "));
    print_format(START_TEXT("%d.%d\n\n"), version_major, version_minor);
    dos_print(START_TEXT("To enter Review Mode:\nhold down the left shift key and press enter. Wait for the beep. \n"));
    dos_print(START_TEXT("To access Help, hold down the Control key and either shift key and type H. \n\n"));
    print_format(START_TEXT("System speed is %d.%d."), system_speed / 10, system_speed % 10);
    // Orvo's own banner is not new text to read.
    new_text_baseline();
    return 1;
}
