/*
 * Answers /? with the usage text and returns 0 before the screen is cleared or an interrupt vector
 * claimed; other command lines go unchanged to start_program, which looks for a resident copy and
 * otherwise installs this one.
 */
#include "core/installation.h"
#include "platform/dos_calls.h"
#include "platform/text.h"

namespace {

// "?" cannot be part of a DOS file name, so /? takes no configuration's name.
START_ONLY_DATA const char usage_text[] =
    "Orvo, a screen reader.  Start it once; it stays resident.\n"
    "ORVO [other|NAME] [PORT [BAUD [PARITY WORD STOP]]]\n"
    "  alone: the accent mini on LPT3; other: the generic synthesizer;\n"
    "  NAME: the configuration NAME.CFG, as in ORVO litetalk 1\n"
    "PORT 1-4 COM1-COM4, 5-8 LPT1-LPT4, 9 the console.\n"
    "BAUD 150 to 9600, PARITY o n e, WORD 7 8, STOP 1 2.\n"
    "ORVO quit, wait or restart: remove, suspend or resume the resident copy.\n"
    "ORVO.HLP and a NAME without drive or \\ are looked for in the directory\n"
    "ORVOPATH names (ending in \\), else in the current one.\n"
    "Review mode: left shift and Enter.  Help: Control, shift and H.\n";

}  // namespace

START_ONLY int program_main(int argc, char** argv) {
    // Only the first argument is compared, so /? in a later position reaches start_program as an
    // ordinary setting.
    if (argc > 1 && texts_equal(argv[1], "/?")) {
        dos_print(usage_text);
        return 0;
    }
    return start_program(argc, argv);
}
