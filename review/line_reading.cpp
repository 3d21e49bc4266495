#include "review/line_reading.h"

#include "platform/platform.h"
#include "review/review_cursor.h"
#include "speech/speech.h"
#include "windows/window_table.h"

static RESIDENT uint8_t line_reading_busy = 0;

uint16_t read_line_from_cursor(uint16_t) {
    if (line_reading_busy) return 0;
    line_reading_busy = 1;
    uint8_t limit = current_window_record().right;
    place_hardware_cursor();
    do {
        speak_cell();
        cursor_right();
    } while (review_cursor.column < limit);
    cursor_right();
    end_phrase();
    line_reading_busy = 0;
    return 0;
}
