#include "platform/text.h"

#include "platform/platform.h"

namespace {

// Appends to a bounded buffer, or hands each character to a sink; once
// size - 1 characters are out, further ones are dropped.
struct Writer {
    char* out;
    size_t size;
    size_t length;
    void (*sink)(char, void*);
    void* context;

    void put(char c) {
        // One place stays free for the terminator: a size of 8 takes 7 characters. Dropped
        // characters are not counted, so length is what was really stored or sent.
        if (length + 1 >= size) return;
        if (sink)
            sink(c, context);
        else
            out[length] = c;
        length++;
    }
    void put_text(const char* text) {
        if (!text) text = "(null)";
        while (*text) put(*text++);
    }
};

// Digits of value in base, most significant first, into digits; returns count.
size_t unsigned_digits(uint32_t value, uint32_t base, char* digits) {
    static const char symbols[] = "0123456789abcdef";
    // Enough for base 10 (at most 10 digits) and base 16 (8); a base below 8 could need more than
    // 12.
    char reversed[12];
    size_t count = 0;
    // Runs at least once, so that 0 gives the digit "0" rather than nothing.
    do {
        reversed[count++] = symbols[value % base];
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < count; i++) digits[i] = reversed[count - 1 - i];
    return count;
}

void put_signed(Writer& w, int32_t value) {
    char digits[12];
    uint32_t magnitude = (uint32_t)value;
    if (value < 0) {
        w.put('-');
        // Negated as unsigned, because -2147483648 has no positive int32_t; here it becomes
        // 2147483648 and prints correctly.
        magnitude = 0u - magnitude;
    }
    size_t count = unsigned_digits(magnitude, 10, digits);
    for (size_t i = 0; i < count; i++) w.put(digits[i]);
}

void put_hex(Writer& w, uint32_t value) {
    char digits[12];
    size_t count = unsigned_digits(value, 16, digits);
    for (size_t i = 0; i < count; i++) w.put(digits[i]);
}

void format_into(Writer& w, const char* format, va_list args) {
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            w.put(*p);
            continue;
        }
        p++;
        bool is_long = false;
        if (*p == 'l') {
            is_long = true;
            p++;
        }
        switch (*p) {
        case 'd':
            // The type read must match what the caller passed, or this and later arguments come
            // out wrong where int and int32_t differ in width.
            put_signed(w, is_long ? va_arg(args, int32_t) : va_arg(args, int));
            break;
        case 'x':
            put_hex(w, is_long ? va_arg(args, uint32_t) : va_arg(args, unsigned));
            break;
        case 's':
            w.put_text(va_arg(args, const char*));
            break;
        case 'c':
            w.put((char)va_arg(args, int));
            break;
        case '%':
            w.put('%');
            break;
        case '\0':
            // Without the step back, the loop's own p++ would pass the terminator and read on
            // beyond the format.
            p--;  // a lone % at the end: stop at the terminator
            break;
        default:
            // An unknown conversion is printed as it stands and takes no argument.
            w.put('%');
            w.put(*p);
            break;
        }
    }
}

}  // namespace

size_t format_text_v(char* out, size_t size, const char* format, va_list args) {
    if (size == 0) return 0;
    Writer w{out, size, 0, nullptr, nullptr};
    format_into(w, format, args);
    out[w.length] = '\0';
    return w.length;
}

size_t format_to_sink(void (*sink)(char, void*), void* context, size_t size, const char* format, va_list args) {
    if (size == 0) return 0;
    Writer w{nullptr, size, 0, sink, context};
    format_into(w, format, args);
    return w.length;
}

size_t format_text(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t length = format_text_v(out, size, format, args);
    va_end(args);
    return length;
}

size_t text_length(const char* text) {
    size_t n = 0;
    while (text[n]) n++;
    return n;
}

// The start compares its arguments; nothing resident compares texts.
START_ONLY bool texts_equal(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

bool copy_text(char* out, size_t size, const char* in) {
    if (size == 0) return false;
    out[0] = '\0';
    return append_text(out, size, in);
}

bool append_text(char* out, size_t size, const char* in) {
    if (size == 0) return false;
    size_t n = text_length(out);
    while (*in) {
        if (n + 1 >= size) {
            out[n] = '\0';
            return false;
        }
        out[n++] = *in++;
    }
    out[n] = '\0';
    return true;
}

const char* find_char(const char* text, char c) {
    for (; *text; text++)
        if (*text == c) return text;
    return nullptr;
}

int32_t number_from_text(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    const int32_t largest = 0x7FFFFFFF;
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        int32_t digit = *text - '0';
        // Tested before multiplying, so the product cannot overflow: after 214748364 a 7 still
        // fits, an 8 gives the largest value, and further digits leave it there. Its negation fits
        // as well.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return negative ? -value : value;
}

size_t decimal_text(char* out, size_t size, int32_t value) {
    return format_text(out, size, "%ld", value);
}

size_t hex_text(char* out, size_t size, uint32_t value) {
    return format_text(out, size, "%lx", value);
}
