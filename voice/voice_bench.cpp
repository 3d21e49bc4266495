// orvo-voice's speed: the decoders, the first sample after a phrase end
// (beside starting the espeak-ng program for the phrase), and the silence
// after a stop. make bench-voice runs it and prints the figures.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "voice/decoder.h"
#include "voice/definition_file.h"
#include "voice/speaker.h"

namespace {

using namespace voice;

// Drops each phrase after counting it, so Decode times the decoder without a queue or a voice.
struct Count : PhraseSink {
    size_t phrases = 0;
    void phrase(Phrase&&) override { phrases++; }
    void stop() override {}
};

// Screen text as Orvo sends it to each protocol, with the control sequences
// a reading carries (rate, capitals, phrase ends).
std::string stream(Protocol p) {
    std::string line = "C:\\> dir    Volume in drive C has no label   Directory of C:\\DOS ";
    std::string out;
    // Adds whole lines until there are 4 MiB, which makes the cost of building a decoder small
    // beside the decoding. The protocol has to be one of the three below, or out never grows.
    while (out.size() < (4u << 20)) {
        if (p == Protocol::other) out += line + " cap Word\r ";
        if (p == Protocol::accent) out += "\x1bR9" + line + "\x1bV7Word\x1bV5.\r ";
        // The literal is split after \x01 because a hex escape takes every hex digit that follows:
        // "\x014s" would be read as \x014 and an s. Before a plus or minus no split is needed.
        if (p == Protocol::definition) out += "\x01" "4s" + line + "\x01+35pWord\x01-35p\r";
    }
    return out;
}

}  // namespace

static void Decode(benchmark::State& state, Protocol p) {
    std::string s = stream(p);
    Count sink;
    for (auto _ : state) {
        // A new decoder each time, so no settings or leftover text carry over from the pass
        // before.
        auto d = make_decoder(p, sink, voice_definition());
        d->feed((const uint8_t*)s.data(), s.size());
        d->end_of_stream();
    }
    // Gives the bytes_per_second counter that main looks up by name.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
}
// The second argument becomes the name after the slash, "Decode/other", which main uses as a key;
// rename both together.
BENCHMARK_CAPTURE(Decode, other, Protocol::other)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, accent, Protocol::accent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, voice_definition, Protocol::definition)->Unit(benchmark::kMillisecond);

namespace {

const char phrase_text[] = "Orvo and voice synthesizer, ready.";

// From the CR that ends the phrase to the first block of samples, the way
// orvo-voice goes: decoder, queue, the voice's thread, espeak-ng.
struct FirstSample : Voice {
    // Written on the speaker's thread and watched by the benchmark's, hence atomic. Zero means no
    // samples yet.
    std::atomic<int64_t> first{0};
    bool speak(const Phrase& p, const std::atomic<bool>&) override {
        Renderer::instance().render(p, [&](const int16_t*, size_t) {
            first = Clock::now().time_since_epoch().count();
            // One block is enough: false ends the rendering, while speak still returns true as for
            // a phrase that was not stopped.
            return false;
        });
        return true;
    }
};

}  // namespace

static void FirstSampleLinkedIn(benchmark::State& state) {
    // Starts the engine before the loop, so that its start-up is not charged to the first phrase.
    Renderer::instance();
    auto owned = std::make_unique<FirstSample>();
    // Taken before the move; the object itself stays where it is, owned by the speaker from then
    // on.
    FirstSample& voice = *owned;
    Speaker speaker(std::move(owned), nullptr);
    const std::string head = std::string("\x01" "3s") + phrase_text;
    DefinitionDecoder d(speaker, *voice_definition());
    for (auto _ : state) {
        voice.first = 0;
        // All but the CR goes in before the clock is read, so only what follows the phrase end is
        // timed.
        d.feed((const uint8_t*)head.data(), head.size());
        auto end = Clock::now();
        d.feed((const uint8_t*)"\r", 1);
        while (voice.first == 0) std::this_thread::yield();
        // Turns the stored tick count back into a time point of the same clock, so it can be
        // compared with end.
        Clock::time_point first{Clock::duration{voice.first.load()}};
        state.SetIterationTime(std::chrono::duration<double>(first - end).count());
        // The next pass must find the queue empty and the voice idle, or its phrase would wait
        // behind this one.
        speaker.drain();
    }
}
// UseManualTime adds "/manual_time" to the name, and main's lookup includes it.
BENCHMARK(FirstSampleLinkedIn)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same phrase through a new espeak-ng process: start to the first
// sample on its standard output.
static void FirstSampleEspeakProgram(benchmark::State& state) {
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) break;
        auto began = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("espeak-ng", "espeak-ng", "--stdout", "-s", "200", phrase_text, (char*)nullptr);
            // Reached only when execlp fails; _exit leaves the stdio buffers copied from the
            // parent unflushed.
            _exit(127);
        }
        // While the parent held the write end, read would never report the end of the pipe if the
        // program failed to start.
        close(out[1]);
        // The WAV header, then the first sample.
        char buf[64];
        size_t got = 0;
        // 44 bytes of header and one 16-bit sample make 46. A pipe may hand over fewer at a time,
        // so it loops, and never asks for more than are still due.
        while (got < 46) {
            ssize_t n = read(out[0], buf, sizeof buf < 46 - got ? sizeof buf : 46 - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        auto first = Clock::now();
        // The rest of the sound is not wanted; waitpid then reaps the child so that none pile up
        // over the iterations.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(out[0]);
        if (got < 46) {
            state.SkipWithError("espeak-ng gave no sound");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(first - began).count());
    }
}
BENCHMARK(FirstSampleEspeakProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the stop byte to the voice silent: the phrase sounding (rendered and
// paced as it would play) ends, nothing is queued.
static void SilentAfterStop(benchmark::State& state) {
    Speaker speaker(std::make_unique<RenderedVoice>(true, ""), nullptr);
    DefinitionDecoder d(speaker, *voice_definition());
    const std::string long_phrase =
        std::string("\x01" "3s") + "A long line of text that keeps the voice busy for several seconds.\r" +
        "Another phrase queued behind it.\r";
    for (auto _ : state) {
        d.feed((const uint8_t*)long_phrase.data(), long_phrase.size());
        // Time for the first phrase to be under way, so the stop has something to cut off. It lies
        // before the clock is read and is not counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto at = Clock::now();
        d.feed((const uint8_t*)"\x18", 1);
        // Returns once nothing is queued or speaking, which is the moment being measured.
        speaker.drain();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - at).count());
    }
}
// The count is fixed because the library sees only the short manual times, not the 200 ms sleeps,
// and would choose far too many passes. It also becomes part of the name main looks up.
BENCHMARK(SilentAfterStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

namespace {

// Prints the usual table and keeps the runs by name for main's summary; a later run of the same
// name replaces the earlier one.
class Summary : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& r : report) runs[r.benchmark_name()] = r;
        ConsoleReporter::ReportRuns(report);
    }
};

double ms(const benchmark::BenchmarkReporter::Run& r) { return r.GetAdjustedRealTime(); }  // in the run's unit

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto& r = summary.runs;
    auto rate = [&](const char* name) {
        auto it = r.find(name);
        // A decoder benchmark that was filtered out counts as 0 MB/s, so the target is then
        // reported as not met.
        if (it == r.end()) return 0.0;
        auto c = it->second.counters.find("bytes_per_second");
        return c == it->second.counters.end() ? 0.0 : (double)c->second / 1e6;
    };
    auto time = [&](const char* name) { return r.count(name) ? ms(r[name]) : 0.0; };
    double linked = time("FirstSampleLinkedIn/manual_time");
    double program = time("FirstSampleEspeakProgram/manual_time");
    double stop = time("SilentAfterStop/iterations:20/manual_time");
    double slowest = std::min(rate("Decode/other"), std::min(rate("Decode/accent"), rate("Decode/voice_definition")));
    printf("\norvo-voice figures (targets in brackets)\n");
    printf("  decoders: other %.0f MB/s, accent %.0f MB/s, voice definition %.0f MB/s (at least 50)\n",
           rate("Decode/other"), rate("Decode/accent"), rate("Decode/voice_definition"));
    printf("  first sample after the phrase end: %.2f ms (within 30)\n", linked);
    printf("  the espeak-ng program per phrase: %.2f ms, %.1f times slower (at least 5)\n", program,
           linked > 0 ? program / linked : 0.0);
    printf("  silent after the stop byte: %.2f ms (within 20)\n", stop);
    // The linked > 0 test keeps a missing figure from passing as a fast one. With 8 ms linked in,
    // the program must take at least 40 ms. The result is also the exit status.
    bool met = slowest >= 50 && linked <= 30 && linked > 0 && program >= 5 * linked && stop <= 20;
    printf("  %s\n", met ? "all targets met" : "a target is NOT met");
    return met ? 0 : 1;
}
