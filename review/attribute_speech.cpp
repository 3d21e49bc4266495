#include "review/attribute_speech.h"

#include "platform/text.h"
#include "speech/speech.h"

// Every name starts with a different letter: the user picks a colour by it.
const char colour_names[16][10] = {
    " black ", " ocean ", " kelly ", " cyan ", " red ", " magenta ", " nutmeg ", " white ",
    " gray ", " sky ", " laurel ", " awkwa ", " pink ", " violet ", " yellow ", " ivory ",
};

void speak_colours(uint8_t attribute) {
    end_phrase();
    speak_text(colour_names[attribute & 0x0F]);
    speak_text("on");
    speak_text(colour_names[(attribute >> 4) & 0x07]);
    if (attribute & 0x80) speak_text("blinking ");
    char number[8];
    decimal_text(number, sizeof number, attribute);
    send_raw(number);
    end_phrase();
}
