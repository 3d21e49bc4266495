#include "speech/line_input.h"

#include <stdarg.h>

#include "platform/bios_calls.h"
#include "platform/text.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

char* line_input(char* answer, uint16_t max_length, const char* prompt_format, ...) {
    if (max_length > line_input_max) max_length = line_input_max;

    // Spoken as it is formatted, as speak_text speaks, so that no buffer of
    // the dialog's cuts a long prompt short.
    uint16_t saved_translate = translate_chars;
    translate_chars = 0;
    va_list args;
    va_start(args, prompt_format);
    speak_format_v(prompt_format, args);
    va_end(args);
    end_phrase();
    translate_chars = saved_translate;
    speak_text("Press return when finished or escape to cancel. ");

    char edit[line_input_max + 1];
    copy_text(edit, sizeof edit, answer);
    uint16_t length = (uint16_t)text_length(edit);
    bool untouched = true;
    bool accepted = false;

    for (;;) {
        uint16_t key = get_key();
        if (key == key_enter || key == key_page_down) {
            accepted = true;
            break;
        }
        if (key == key_escape || key == key_page_up) break;
        if (key == key_backspace || key == key_left) {
            untouched = false;
            if (length > 0)
                length--;
            else
                tone();
            continue;
        }
        if (key == key_home) {
            length = 0;
            untouched = false;
            continue;
        }
        uint8_t c = (uint8_t)key;
        if (c == 0) {
            // A key with no character (a function or cursor key) would end
            // the answer where it stood: refuse it and keep the default.
            tone();
            continue;
        }
        if (untouched) {
            length = 0;
            untouched = false;
        }
        if (length >= max_length) {
            tone();
            continue;
        }
        edit[length++] = (char)c;
    }

    if (accepted) {
        edit[length] = '\0';
        for (uint16_t i = 0; i <= length; i++) answer[i] = edit[i];
    }
    stop_speech(0);
    return accepted ? answer : nullptr;
}
