// Constant key tables: hot keys (matched by scan code and exact shift mask)
// and review-mode keys (matched by the whole key word).
#pragma once

#include <stdint.h>

#include "platform/near_code.h"

typedef uint16_t (*KeyHandler)(uint16_t);

// A table's rows as written.
struct HotKeyRow {
    uint16_t key;
    uint16_t shift_mask;
    KeyHandler handler;
};

struct ReviewKeyRow {
    uint16_t key;
    KeyHandler handler;
    uint16_t param;
};

// Where the assembler lays a table out, a hot key row with a twin (the same
// key and handler with the other shift key) stands for the twin too, which
// is left out: its stored shift mask has either_shift. And of the rows for
// all ten digit keys (1 to 0, scan codes 02h to 0Bh) with one stored mask
// and one handler, the first stands for all, with scan code 02h and
// digit_keys.
enum : uint8_t { either_shift = 0x10, digit_keys = 0x20, row_left_out = 0xFF };
enum : uint8_t { first_digit_scan = 0x02, digit_scans = 10 };

constexpr bool are_twins(const HotKeyRow& a, const HotKeyRow& b) {
    return (a.key >> 8) == (b.key >> 8) && a.handler == b.handler &&
           ((a.shift_mask & 3) == 1 || (a.shift_mask & 3) == 2) && b.shift_mask == (a.shift_mask ^ 3);
}

constexpr uint8_t twin_shift_mask(const HotKeyRow* rows, unsigned count, unsigned i) {
    for (unsigned j = 0; j < count; j++)
        if (j != i && are_twins(rows[i], rows[j])) return j < i ? (uint8_t)row_left_out : (uint8_t)(rows[i].shift_mask | either_shift);
    return (uint8_t)rows[i].shift_mask;
}

constexpr bool is_digit_scan(unsigned scan) { return scan >= first_digit_scan && scan < first_digit_scan + digit_scans; }

// Whether rows i and j are digit keys with the same stored mask and handler.
constexpr bool same_digit_run(const HotKeyRow* rows, unsigned count, unsigned i, unsigned j) {
    return is_digit_scan(rows[i].key >> 8) && is_digit_scan(rows[j].key >> 8) && rows[i].handler == rows[j].handler &&
           rows[i].shift_mask == rows[j].shift_mask &&
           twin_shift_mask(rows, count, i) == twin_shift_mask(rows, count, j);
}

constexpr bool in_full_digit_run(const HotKeyRow* rows, unsigned count, unsigned i) {
    for (unsigned scan = first_digit_scan; scan < first_digit_scan + digit_scans; scan++) {
        bool found = false;
        for (unsigned j = 0; j < count && !found; j++) found = (rows[j].key >> 8) == scan && same_digit_run(rows, count, i, j);
        if (!found) return false;
    }
    return true;
}

constexpr uint8_t stored_shift_mask(const HotKeyRow* rows, unsigned count, unsigned i) {
    uint8_t mask = twin_shift_mask(rows, count, i);
    if (mask == row_left_out || !in_full_digit_run(rows, count, i)) return mask;
    for (unsigned j = 0; j < i; j++)
        if (same_digit_run(rows, count, i, j)) return row_left_out;
    return (uint8_t)(mask | digit_keys);
}

// The scan code stored for a row that is not left out.
constexpr uint8_t stored_scan(const HotKeyRow& row, uint8_t stored) {
    return stored & digit_keys ? (uint8_t)first_digit_scan : (uint8_t)(row.key >> 8);
}

// Every hot key's scan code is below this (Del is the highest now): the
// keyboard's quick test has room for these alone.
enum : uint8_t { hot_key_scan_limit = 0x54 };

// How many scan codes from its own a row of the stored shift mask is for.
inline uint8_t stored_scan_span(uint8_t stored) { return stored & digit_keys ? digit_scans : 1; }

// Whether a row of the stored scan code and shift mask is for the key with
// the shift keys' mask.
inline bool hot_key_row_takes(uint8_t stored_scan, uint8_t stored, uint16_t scan, uint16_t mask) {
    // Most rows are for another key: that is found first.
    if (scan != stored_scan && !((stored & digit_keys) && (uint16_t)(scan - stored_scan) < digit_scans)) return false;
    return (stored & 0xF) == mask || ((stored & either_shift) && ((stored ^ 3) & 0xF) == mask);
}

// The keyboard's quick test of a key keeps one bit for each group of shift
// masks: nothing, Ctrl, Alt or both held, each with or without shift keys.
// A row's twin is in its group.
inline uint8_t shift_group_bit(uint16_t mask) {
    return (uint8_t)(1u << (((mask >> 1) & 6) | ((mask & 3) != 0)));
}

// Likewise a review key row of a letter whose other case has a row with the
// same handler stands for both: its stored key word has either_case.
enum : uint16_t { either_case = 0x8000, key_left_out = 0xFFFF };

constexpr bool are_case_twins(const ReviewKeyRow& a, const ReviewKeyRow& b) {
    return (a.key >> 8) == (b.key >> 8) && a.handler == b.handler && a.param == b.param &&
           (((a.key | 0x20) & 0xFF) >= 'a' && ((a.key | 0x20) & 0xFF) <= 'z') && b.key == (a.key ^ 0x20);
}

constexpr uint16_t stored_review_key(const ReviewKeyRow* rows, unsigned count, unsigned i) {
    for (unsigned j = 0; j < count; j++)
        if (j != i && are_case_twins(rows[i], rows[j]))
            return j < i ? (uint16_t)key_left_out : (uint16_t)(rows[i].key | either_case);
    return rows[i].key;
}

// Whether a row of the stored key word is for the key.
inline bool review_key_takes(uint16_t stored, uint16_t key) {
    uint16_t own = (uint16_t)(stored & ~either_case);
    return own == key || ((stored & either_case) && (own ^ 0x20) == key);
}

#if NEAR_CODE_TABLES

// As stored: the key word's low byte (the character the key usually gives)
// and the parameter (always 0) are the rows' alone; the shift mask is the
// stored one.
struct HotKeyEntry {
    uint8_t scan;
    uint8_t shift_mask;
    NearCode handler;
};

struct ReviewKeyEntry {
    uint16_t key;
    NearCode handler;
};

// As the rows below are written.
static_assert(sizeof(HotKeyEntry) == 4 && __builtin_offsetof(HotKeyEntry, handler) == 2, "hot key row layout");
static_assert(sizeof(ReviewKeyEntry) == 4 && __builtin_offsetof(ReviewKeyEntry, handler) == 2, "review key row layout");

inline uint8_t hot_key_scan(const HotKeyEntry& e) { return e.scan; }
inline KeyHandler key_handler(const HotKeyEntry& e) { return near_function<KeyHandler>(e.handler); }
inline bool is_handler(const HotKeyEntry& e, KeyHandler f) { return e.handler == near_code(f); }
inline bool is_end_row(const HotKeyEntry& e) { return e.scan == 0 && e.shift_mask == 0; }
inline KeyHandler key_handler(const ReviewKeyEntry& e) { return near_function<KeyHandler>(e.handler); }
inline uint16_t key_param(const ReviewKeyEntry&) { return 0; }

// The stored row keeps the scan code alone, so only the last row may have
// neither scan code nor shift mask.
#define HOT_KEY_ROW_CHECKS(rows, I)                                                                   \
    static_assert((I + 1 == sizeof rows / sizeof rows[0]) == ((rows[I].key >> 8) == 0 && rows[I].shift_mask == 0), \
                  "the end row, and it alone, has no scan code and no shift mask");                  \
    static_assert(rows[I].shift_mask < either_shift, "a shift mask is four bits");                 \
    static_assert((rows[I].key >> 8) < hot_key_scan_limit, "a scan code below hot_key_scan_limit")

// Hot key row I of the rows named: scan code, stored shift mask, handler;
// nothing for a row its twin stands for.
#define HOT_KEY_TABLE_EMIT(name)                                                                      \
    template <unsigned I>                                                                             \
    __attribute__((always_inline)) inline void name##_row() {                                         \
        HOT_KEY_ROW_CHECKS(name##_rows, I);                                                           \
        constexpr uint8_t stored = stored_shift_mask(name##_rows, sizeof name##_rows / sizeof name##_rows[0], I); \
        if constexpr (stored != row_left_out)                                                        \
            asm volatile(NEAR_ROW_BEGIN(name) ".byte %c1,%c2\n\t" NEAR_ROW_CODE("%c3") NEAR_ROW_END    \
                         ::"i"(I + 1), "i"(stored_scan(name##_rows[I], stored)), "i"(stored),          \
                           "i"(name##_rows[I].handler));                                              \
    }                                                                                                 \
    NEAR_TABLE_EMIT(name, name##_row)

// Review key row I of the rows named: stored key word, handler; nothing for
// a row its twin stands for.
#define REVIEW_KEY_TABLE_EMIT(name)                                                                   \
    template <unsigned I>                                                                             \
    __attribute__((always_inline)) inline void name##_row() {                                         \
        static_assert(name##_rows[I].param == 0, "a stored review key row has no parameter");         \
        static_assert(name##_rows[I].key < either_case, "a key word below 8000h");                    \
        constexpr uint16_t stored = stored_review_key(name##_rows, sizeof name##_rows / sizeof name##_rows[0], I); \
        if constexpr (stored != key_left_out)                                                         \
            asm volatile(NEAR_ROW_BEGIN(name) ".word %c1\n\t" NEAR_ROW_CODE("%c2") NEAR_ROW_END       \
                         ::"i"(I + 1), "i"(stored), "i"(name##_rows[I].handler));                     \
    }                                                                                                 \
    NEAR_TABLE_EMIT(name, name##_row)

#else

typedef HotKeyRow HotKeyEntry;
typedef ReviewKeyRow ReviewKeyEntry;

inline uint8_t hot_key_scan(const HotKeyEntry& e) { return (uint8_t)(e.key >> 8); }
inline KeyHandler key_handler(const HotKeyEntry& e) { return e.handler; }
inline bool is_handler(const HotKeyEntry& e, KeyHandler f) { return e.handler == f; }
inline bool is_end_row(const HotKeyEntry& e) { return e.key == 0 && e.shift_mask == 0; }
inline KeyHandler key_handler(const ReviewKeyEntry& e) { return e.handler; }
inline uint16_t key_param(const ReviewKeyEntry& e) { return e.param; }

#define HOT_KEY_TABLE_EMIT(name)
#define REVIEW_KEY_TABLE_EMIT(name)

#endif

extern const HotKeyEntry hot_key_table[];
extern const ReviewKeyEntry review_key_table[];

// Row number (from 1) of the first row whose key equals key, or 0 when the end
// row (key 0) comes first. Row 0 is never examined.
uint16_t find_table_row(const ReviewKeyEntry* table, uint16_t key);
