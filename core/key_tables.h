// Constant key tables: hot keys (matched by scan code and exact shift mask)
// and review-mode keys (matched by the whole key word).
#pragma once

#include <stdint.h>

typedef uint16_t (*KeyHandler)(uint16_t);

struct HotKeyEntry {
    uint16_t key;
    uint16_t shift_mask;
    KeyHandler handler;
};

struct ReviewKeyEntry {
    uint16_t key;
    KeyHandler handler;
    uint16_t param;
};

extern const HotKeyEntry hot_key_table[];
extern const ReviewKeyEntry review_key_table[];

// Row number (from 1) of the first row whose key equals key, or 0 when the end
// row (key 0) comes first. Row 0 is never examined. Rows are read as
// ReviewKeyEntry-shaped: key first, then the handler.
uint16_t find_table_row(const ReviewKeyEntry* table, uint16_t key);
