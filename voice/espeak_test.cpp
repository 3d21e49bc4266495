// The espeak-ng voice rendering into memory: what a stop, a rate and a
// volume do to the sound.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "voice/decoder.h"
#include "voice/definition_file.h"
#include "voice/speaker.h"

namespace {

using namespace voice;

// Keeps what the decoder hands over and ignores stops, so a test sees the phrases alone.
struct Collect : PhraseSink {
    std::vector<Phrase> phrases;
    void phrase(Phrase&& p) override { phrases.push_back(std::move(p)); }
    void stop() override {}
};

// The one phrase the voice definition makes of these bytes.
Phrase decoded(const std::string& bytes) {
    Collect c;
    SynthDefinition d;
    std::string error;
    EXPECT_TRUE(load_definition_file(VOICE_DEF_PATH, d, error)) << error;
    DefinitionDecoder dec(c, d);
    dec.feed((const uint8_t*)bytes.data(), bytes.size());
    // Also ends a phrase the bytes left open, so the count below is final.
    dec.end_of_stream();
    EXPECT_EQ(c.phrases.size(), 1u);
    return c.phrases.empty() ? Phrase{} : c.phrases[0];
}

// Collects the samples of one phrase. With stop_after_blocks at 3 the callback answers true, true,
// false, so three blocks are kept and the engine is told to stop; 0 lets the phrase run to its
// end.
std::vector<int16_t> render(const Phrase& p, size_t stop_after_blocks = 0) {
    std::vector<int16_t> out;
    size_t blocks = 0;
    Renderer::instance().render(p, [&](const int16_t* s, size_t n) {
        out.insert(out.end(), s, s + n);
        return stop_after_blocks == 0 || ++blocks < stop_after_blocks;
    });
    return out;
}

const char sentence[] = "Orvo reads the screen aloud, one line at a time, as the user asks.\r";

}  // namespace

TEST(EspeakRendering, AStoppedPhraseHasFewerSamplesThanTheWholeOne) {
    ASSERT_TRUE(Renderer::instance().ok());
    Phrase p = decoded(sentence);
    size_t whole = render(p).size();
    size_t stopped = render(p, 3).size();
    EXPECT_GT(whole, (size_t)Renderer::instance().sample_rate());  // over a second
    EXPECT_GT(stopped, 0u);
    // Three short blocks against more than a second of speech: a factor of four leaves wide room
    // and still fails if the stop is ignored.
    EXPECT_LT(stopped * 4, whole);
    // The engine is ready for the next phrase after a stop (the same
    // length, give or take the engine's own warm-up of a few milliseconds).
    size_t again = render(p).size();
    EXPECT_NEAR((double)again, (double)whole, whole * 0.02);
}

TEST(EspeakRendering, RateUpGivesAShorterPhrase) {
    // The literal is split because a hex escape takes every hex digit after it: \x011 would be one
    // character, not ^A and the digit 1.
    size_t slow = render(decoded(std::string("\x01" "1s") + sentence)).size();
    size_t normal = render(decoded(std::string("\x01" "4s") + sentence)).size();
    size_t fast = render(decoded(std::string("\x01" "9s") + sentence)).size();
    EXPECT_LT(fast, normal);
    EXPECT_LT(normal, slow);
    EXPECT_LT(fast * 2, slow);
}

TEST(EspeakRendering, VolumeAndCapitalPitchReachTheSound) {
    // The loudest sample in either direction, so a wave that swings mostly below zero counts as
    // much.
    auto peak = [](const std::vector<int16_t>& s) {
        int m = 0;
        for (int16_t v : s) m = std::max(m, std::abs((int)v));
        return m;
    };
    int soft = peak(render(decoded(std::string("\x01" "1v") + sentence)));
    int loud = peak(render(decoded(std::string("\x01" "9v") + sentence)));
    EXPECT_GT(loud, soft * 2);
    // The capital's raised pitch changes the samples of that word only.
    std::vector<int16_t> plain = render(decoded("see Word\r"));
    // No split is needed here, as + is not a hex digit. The second command takes back the 35 that
    // the first one added.
    std::vector<int16_t> caps = render(decoded("see \x01+35pWord\x01-35p\r"));
    EXPECT_NE(plain, caps);
}

TEST(RenderedVoice, AStopWhileSoundingCutsThePhraseAndItsWav) {
    char dir[] = "/tmp/orvo-voice-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // Paced, so speak lasts as long as the sound would, and the stop at 300 ms falls inside the
    // phrase.
    RenderedVoice voice(true, dir);
    Phrase p = decoded(sentence);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    auto began = Clock::now();
    bool whole = voice.speak(p, stop);
    auto took = Clock::now() - began;
    // Joined before the next ASSERT, which may return from the test: destroying a thread that is
    // still joinable ends the whole program.
    stopper.join();
    EXPECT_FALSE(whole);
    // 300 ms until the stop, and as much again for a slow machine to notice it.
    EXPECT_LT(took, std::chrono::milliseconds(600));
    struct stat st;
    std::string wav = std::string(dir) + "/phrase-000001.wav";
    ASSERT_EQ(stat(wav.c_str(), &st), 0);
    // The header is 44 bytes and a sample two, so a file of 13274 bytes holds 6615 samples, 300 ms
    // at 22050 per second.
    size_t heard = ((size_t)st.st_size - 44) / 2;
    size_t full = render(p).size();
    EXPECT_GT(heard, 0u);
    EXPECT_LT(heard * 2, full);
    unlink(wav.c_str());
    rmdir(dir);
}
