// Fuzz target for orvo-voice's decoders (clang -fsanitize=fuzzer, with
// voice/decoder.cpp), for example
//   clang++ -std=c++17 -fsanitize=fuzzer,address,undefined -I. voice/voice_fuzz.cpp voice/decoder.cpp
// The first byte picks the decoder (or a definition record taken from the
// input); the rest is the stream, fed in pieces whose sizes come from the
// input too.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "voice/decoder.h"

namespace {

struct Check : voice::PhraseSink {
    void phrase(voice::Phrase&& p) override {
        if (p.text.empty() || p.text.size() > voice::piece_bytes) __builtin_trap();
        for (char c : p.text)
            if ((uint8_t)c < 0x20 || c == 0x7f) __builtin_trap();  // a control byte spoken
        for (auto& c : p.changes)
            if (c.first >= p.text.size()) __builtin_trap();
        voice::espeak_text(p);
    }
    void stop() override {}
};

// The voice dialect (^A number letter) and a DECtalk's, written out here so
// the target needs nothing but the decoders.
SynthDefinition voice_dialect() {
    SynthDefinition d{};
    strcpy(d.name, "voice");
    strcpy(d.stop_text, "\x18");
    strcpy(d.end_phrase_text, "\r");
    strcpy(d.rate_preset_text[0], "\x01" "2s");
    strcpy(d.caps_on_text, "\x01+35p");
    strcpy(d.caps_off_text, "\x01-35p");
    d.rate_max = 9;
    d.default_rate = 3;
    d.rate_step = 1;
    strcpy(d.rate_prefix, "\x01");
    strcpy(d.rate_suffix, "s");
    strcpy(d.faster_text, "\x01+1s");
    strcpy(d.slower_text, "\x01-1s");
    strcpy(d.ctrl_plus_text, "\x01+1v");
    strcpy(d.ctrl_minus_text, "\x01-1v");
    strcpy(d.reset_text, "\x01@");
    strcpy(d.ctrl_shift_plus_text, "\x01+10p");
    strcpy(d.alt_shift_plus_text, "\x01+1r");
    return d;
}

SynthDefinition dectalk() {
    SynthDefinition d{};
    strcpy(d.name, "dectalk");
    strcpy(d.stop_text, "\x1bP;10z\x1b\\");
    strcpy(d.end_phrase_text, "\x0b");
    strcpy(d.rate_prefix, "[:ra ");
    strcpy(d.rate_suffix, "] ");
    d.rate_min = 75;
    d.rate_max = 650;
    d.default_rate = 180;
    strcpy(d.caps_on_text, "[:dv ap 1");
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const SynthDefinition defs[2] = {voice_dialect(), dectalk()};
    Check sink;
    uint8_t pick = data[0];
    uint8_t chunk = (uint8_t)(data[1] | 1);
    data += 2;
    size -= 2;
    std::unique_ptr<voice::Decoder> d;
    SynthDefinition any;
    switch (pick % 6) {
        case 0: d = std::make_unique<voice::OtherDecoder>(sink); break;
        case 1: d = std::make_unique<voice::AccentDecoder>(sink); break;
        case 2: d = std::make_unique<voice::DefinitionDecoder>(sink, defs[0]); break;
        case 3: d = std::make_unique<voice::DefinitionDecoder>(sink, defs[1]); break;
        case 4: d = std::make_unique<voice::AutoDecoder>(sink, &defs[0]); break;
        default:
            // Any record at all, texts unterminated included, as a file may hold.
            if (size < sizeof any) return 0;
            memcpy(&any, data, sizeof any);
            data += sizeof any;
            size -= sizeof any;
            d = std::make_unique<voice::DefinitionDecoder>(sink, any);
            break;
    }
    for (size_t i = 0; i < size; i += chunk) {
        d->feed(data + i, size - i < chunk ? size - i : chunk);
        if (d->buffered() >= voice::piece_bytes) __builtin_trap();
        if (pick & 0x80) d->flush();
    }
    d->end_of_stream();
    if (d->buffered() != 0) __builtin_trap();
    return 0;
}
