#include "core/installation.h"
#include "core/text.h"
#include "platform/dos_calls.h"

namespace {

// "?" cannot be part of a DOS file name, so /? takes no configuration's name.
const char usage_text[] =
    "Orvo, a screen reader.  Start it once; it stays resident.\n"
    "  ORVO                        the accent mini on LPT3\n"
    "  ORVO other [PORT [BAUD [PARITY WORD STOP]]]   the generic synthesizer\n"
    "  ORVO NAME [PORT [BAUD ...]]  the configuration NAME.CFG (ORVO litetalk 1)\n"
    "PORT 1-4 COM1-COM4, 5-8 LPT1-LPT4, 9 the console.  BAUD 150 300 600 1200\n"
    "2400 4800 9600, PARITY o n e, WORD 7 8, STOP 1 2.\n"
    "To the resident copy: ORVO quit (remove), ORVO wait (suspend), ORVO restart.\n"
    "ORVO.HLP and NAME.CFG without a drive or \\ are looked for in the ORVOPATH\n"
    "directory (SET ORVOPATH=C:\\ORVO\\ with the last \\), else the current one.\n"
    "Review mode: left shift and Enter.  Help: Control, shift and H.\n";

}  // namespace

int program_main(int argc, char** argv) {
    if (argc > 1 && texts_equal(argv[1], "/?")) {
        dos_print(usage_text);
        return 0;
    }
    return start_program(argc, argv);
}
