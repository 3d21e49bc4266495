// Speech primitives: everything the system says goes through these.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// The one place a character becomes speech.
uint16_t speak_char(uint16_t word);
// The echo of an extended key (character code 0): its name from key_names,
// sent raw and ended as a phrase. Returns 0, saying nothing, for a scan code
// without a name.
uint16_t speak_key_name(uint8_t scan_code);
void caps_on();
void caps_off();

// A formatted message is at most this many characters less one.
enum : uint16_t { speak_format_limit = 256 };

void speak_text(const char* text);
void spell_text(const char* text);
void send_raw(const char* text);
// As speak_text and send_raw, but never reading more than limit bytes: a text
// field of a loaded definition may fill its field with no terminator.
void speak_text_n(const char* text, size_t limit);
void send_raw_n(const char* text, size_t limit);
// As send_raw_n for a sequence that must reach the synthesizer whole (the
// capital voice switches): abort_text neither cuts it short nor is cleared
// by it, so it stays set for the text it was meant to stop.
void send_whole_n(const char* text, size_t limit);
template <size_t N>
inline void send_field(const char (&field)[N]) { send_raw_n(field, N); }
template <size_t N>
inline void speak_field(const char (&field)[N]) { speak_text_n(field, N); }
// Conversions as format_text (platform/text.h); an overlong message is cut
// after 255 characters.
void speak_format(const char* format, ...);
void speak_format_v(const char* format, va_list args);
void end_phrase();
uint16_t stop_speech(uint16_t ignored);
