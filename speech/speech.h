// Speech primitives: every Part speaks through these.
#pragma once

#include <stdint.h>

enum : uint16_t { speak_format_buffer_size = 256 };

void speak_text(const char* text);
void spell_text(const char* text);
void send_raw(const char* text);
// Conversions as format_text (core/text.h); an overlong message is cut at
// the end of the 256-byte buffer.
void speak_format(const char* format, ...);
void end_phrase();
uint16_t stop_speech(uint16_t ignored);
