#include "review/attribute_speech.h"

#include "platform/bios_calls.h"
#include "platform/text.h"
#include "review/review_cursor.h"
#include "speech/speech.h"

// Every name starts with a different letter: the user picks a colour by it.
const char colour_names[16][10] = {
    " black ", " ocean ", " kelly ", " cyan ", " red ", " magenta ", " nutmeg ", " white ",
    " gray ", " sky ", " laurel ", " awkwa ", " pink ", " violet ", " yellow ", " ivory ",
};

uint16_t speak_attribute(uint16_t) {
    // In review mode the hardware cursor stands on the review cursor, so
    // this serves the hot key and the cell reading alike.
    CursorPos at = video_get_cursor();
    uint8_t attribute = attribute_at((uint8_t)(at.column + 1), (uint8_t)(at.row + 1));
    end_phrase();
    speak_text(colour_names[attribute & 0x0F]);
    speak_text("on");
    speak_text(colour_names[(attribute >> 4) & 0x07]);
    if (attribute & 0x80) speak_text("blinking ");
    char number[8];
    decimal_text(number, sizeof number, attribute);
    send_raw(number);
    end_phrase();
    return 1;
}
