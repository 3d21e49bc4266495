// Block reads and compares of far memory in the simulated PC: byte by byte, as the DOS
// build's loop reads them.
#include "platform/platform.h"

void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* out, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) out[i] = peek8(segment, (uint16_t)(offset + i));
}

// The DOS build's loop, a double word (two cells) a step.
uint16_t text_cells_digest(uint16_t segment, uint16_t offset, uint16_t pairs) {
    uint32_t digest = 0;
    for (uint16_t i = 0; i < pairs; i++) {
        uint32_t cells = peek32(segment, (uint16_t)(offset + 4 * i)) & 0x00FF00FFu;
        digest = ((digest << 5) | (digest >> 27)) + cells;
    }
    return (uint16_t)(digest ^ (digest >> 16));
}

bool far_bytes_equal(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; i++)
        if (peek8(segment, (uint16_t)(offset + i)) != bytes[i]) return false;
    return true;
}
