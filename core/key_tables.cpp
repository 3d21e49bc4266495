#include "core/key_tables.h"

uint16_t find_table_row(const ReviewKeyEntry* table, uint16_t key) {
    // Row 0 is a placeholder, so a result of 0 can mean "no row".
    for (uint16_t row = 1; table[row].key != 0; row++) {
        if (review_key_takes(table[row].key, key)) return row;
    }
    return 0;
}
