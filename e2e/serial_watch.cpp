// WATCH.COM: stays resident in front of the BIOS serial service, to be
// loaded before ORVO (which saves it as the service it calls). A request to
// send a NUL byte is counted and sent as '~' instead, so that a NUL that
// still reaches the port was not asked for by any program.
#include "e2e/unused_entries.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos_calls.h"

extern "C" {
volatile uint16_t watch_nul_requests = 0;
FarPtr watch_previous = {0, 0};
void watch_serial();
}

asm(R"(
        .pushsection .text.watch_serial, "ax"
        .code16
        .globl  watch_serial
watch_serial:
        cmpw    $0x0100, %ax
        jne     1f
        incw    %cs:watch_nul_requests
        movb    $0x7E, %al
1:      ljmpw   *%cs:watch_previous
        .code16gcc
        .popsection
)");

int program_main(int, char**) {
    watch_previous = dos_get_vector(0x14);
    FarPtr own = {(uint16_t)(uintptr_t)&watch_serial, far_address(&watch_previous).segment};
    dos_set_vector(0x14, own);
    dos_keep_resident(0, (uint16_t)((program_data_end() + 1024u) / 16 + 1));
    return 0;
}
