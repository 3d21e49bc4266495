// Block reads and compares of far memory in the simulated PC: byte by byte, as the DOS
// build's loop reads them.
#include "platform/platform.h"

void peek_bytes(uint16_t segment, uint16_t offset, uint8_t* out, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) out[i] = peek8(segment, (uint16_t)(offset + i));
}

bool far_bytes_equal(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; i++)
        if (peek8(segment, (uint16_t)(offset + i)) != bytes[i]) return false;
    return true;
}
