// The system's own text helpers, used by both builds so that both speak and
// print the same bytes. Every writer is bounded by the size it is given.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Formats with the conversions %d (int), %ld (int32_t), %x (unsigned,
// lower-case hex), %s (text), %c (character) and %%. The result is cut to
// fit size - 1 characters and always terminated (when size > 0). Returns the
// number of characters stored.
size_t format_text(char* out, size_t size, const char* format, ...);
size_t format_text_v(char* out, size_t size, const char* format, va_list args);
// The same conversions and bound, each character handed to sink as it is
// made, so that no buffer is shared between callers.
size_t format_to_sink(void (*sink)(char, void*), void* context, size_t size, const char* format, va_list args);

size_t text_length(const char* text);
bool texts_equal(const char* a, const char* b);
// Copies in to out, cut to fit size - 1 characters. Returns false when cut.
bool copy_text(char* out, size_t size, const char* in);
// Appends in to out (which holds a text within size). Returns false when cut.
bool append_text(char* out, size_t size, const char* in);
const char* find_char(const char* text, char c);  // first c, or null

// The number a text begins with: leading blanks, an optional sign, then
// digits up to the first other character (none gives 0). Held at +-2^31-1
// rather than overflowing.
int32_t number_from_text(const char* text);

// Number to text in base 10 (signed) or 16 (lower-case, no leading zeros).
size_t decimal_text(char* out, size_t size, int32_t value);
size_t hex_text(char* out, size_t size, uint32_t value);
