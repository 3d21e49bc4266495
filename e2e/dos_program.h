// Command-line helpers the DOS test programs share (PCHECK, BENCH).
#pragma once

#include <stdint.h>

inline bool is_word(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// Up to four hex digits; anything else counts as 0.
inline uint16_t hex_argument(const char* p) {
    uint16_t v = 0;
    for (int i = 0; i < 4 && *p; i++, p++) {
        char c = *p;
        uint16_t d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
        v = (uint16_t)(v << 4 | d);
    }
    return v;
}
