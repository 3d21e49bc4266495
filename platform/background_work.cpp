#include "platform/background_work.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"

alignas(4) static RESIDENT uint8_t timer_stack[timer_stack_size];

namespace {

// The task's work, only ever one at a time: the task never runs twice at once.
RESIDENT void (*background_work)() = nullptr;

void run_work_now() {
    enable_interrupts();
    // Ends the tick's interrupt so the keyboard is served during the work.
    send_end_of_interrupt();
    background_work();
}

}  // namespace

void run_background_work(void (*work)()) {
    background_work = work;
    uint16_t top = (uint16_t)(far_address(timer_stack).offset + timer_stack_size - 4);
    run_on_stack(top, run_work_now);
    enable_interrupts();
}
