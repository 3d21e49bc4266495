// The platform's entry handlers for a DOS test program that hooks nothing
// through them: included once, by that program's one source file.
#pragma once

#include "platform/platform.h"

FarPtr entry_previous[entry_count] = {};
void timer_hook(Regs&) {}
void keyboard_hook(Regs&) {}
void drive_hook(Regs&) {}
void screen_hook(Regs&) {}
void keyboard_service_hook(Regs&) {}
void idle_hook(Regs&) {}
void critical_error_handler(Regs&) {}
void command_handler(Regs&) {}
