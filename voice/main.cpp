// orvo-voice: a software synthesizer behind the serial port.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "orvo_version.h"
#include "voice/definition_file.h"
#include "voice/speaker.h"
#include "voice/transport.h"

namespace {

const char usage[] =
    "usage: orvo-voice (--listen PORT | --device PATH [--line 9600,n,8,1] | --stdin)\n"
    "                  [--protocol other|accent|definition:FILE|config:FILE]\n"
    "                  [--wav DIR] [--transcript FILE] [--speechd]\n"
    "\n"
    "Speaks the bytes a speech synthesizer would receive from Orvo.\n"
    "  --listen PORT      take one connection at a time on 127.0.0.1:PORT (DOSBox:\n"
    "                     serial1=nullmodem server:127.0.0.1 port:PORT transparent:1)\n"
    "  --device PATH      a serial device or pseudo-terminal; --line sets its speed,\n"
    "                     parity, data bits and stop bits (default 9600,n,8,1)\n"
    "  --stdin            read standard input until it ends\n"
    "  --protocol P       other (text, CR ends a phrase), accent (the accent mini),\n"
    "                     definition:FILE (a synthesizer definition in Orvo's text\n"
    "                     form), config:FILE (the definition a configuration file\n"
    "                     holds, as ORVO NAME loads it); default: what the first\n"
    "                     bytes show (ESC accent, ^A the voice definition, else other)\n"
    "  --wav DIR          write one WAV file per phrase into DIR instead of playing\n"
    "  --transcript FILE  one line per phrase: seconds since start, spoken or\n"
    "                     stopped, rate=N pitch=N volume=N (espeak-ng's units), text\n"
    "  --speechd          speak through speech-dispatcher instead of espeak-ng\n"
    "  --help             this text\n"
    "  --version          the version\n";

// Returns the exit status 2 so that a caller can print and leave in one statement. A voice that
// cannot be made, further down, gives 1 instead.
int fail(const char* message) {
    fprintf(stderr, "orvo-voice: %s\n%s", message, usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace voice;
    std::string device, line_text = "9600,n,8,1", protocol, wav, transcript_path;
    // A port of -1 means --listen was not given, since accepted ports start at 1. transports
    // counts options, not kinds, so --stdin given twice is refused as well.
    int port = -1, transports = 0;
    bool from_stdin = false, speechd = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves i past
        // it so the loop does not read it again as an option. False when the option came last.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            puts("orvo-voice " ORVO_VERSION);
            return 0;
        } else if (a == "--listen") {
            if (!value(v)) return fail("--listen needs a port number");
            char* end = nullptr;
            long p = strtol(v.c_str(), &end, 10);
            // *end refuses trailing characters, as in 80x. An empty string parses as 0 and a
            // number too large for a long as LONG_MAX, so both fall to the range test.
            if (!end || *end || p < 1 || p > 65535) return fail("--listen needs a port number from 1 to 65535");
            port = (int)p;
            transports++;
        } else if (a == "--device") {
            if (!value(device)) return fail("--device needs a path");
            transports++;
        } else if (a == "--line") {
            if (!value(line_text)) return fail("--line needs settings such as 9600,n,8,1");
        } else if (a == "--stdin") {
            from_stdin = true;
            transports++;
        } else if (a == "--protocol") {
            if (!value(protocol)) return fail("--protocol needs other, accent, definition:FILE or config:FILE");
        } else if (a == "--wav") {
            if (!value(wav)) return fail("--wav needs a directory");
        } else if (a == "--transcript") {
            if (!value(transcript_path)) return fail("--transcript needs a file name");
        } else if (a == "--speechd") {
            speechd = true;
        } else {
            return fail(("unknown option " + a).c_str());
        }
    }
    if (transports != 1) return fail("give one of --listen, --device or --stdin");
    LineSettings line;
    // Checked even when no device was named, so a bad --line is refused with any transport.
    if (!parse_line(line_text, line)) return fail("--line takes BAUD,PARITY,BITS,STOP such as 9600,n,8,1");

    Source source;
    // Lives in main's scope because source.definition may point at it for as long as input is
    // read.
    SynthDefinition loaded;
    if (protocol.empty()) {
        source.protocol = Protocol::automatic;
        source.definition = voice_definition();
    } else if (protocol == "other") {
        source.protocol = Protocol::other;
    } else if (protocol == "accent") {
        source.protocol = Protocol::accent;
    } else if ((protocol.compare(0, 11, "definition:") == 0 && protocol.size() > 11) ||
               (protocol.compare(0, 7, "config:") == 0 && protocol.size() > 7)) {
        std::string error;
        // The condition above has matched a whole prefix, so the first letter is enough to tell
        // the two apart. The prefixes are 11 and 7 characters long, which is where the file names
        // begin; a prefix with nothing behind it was turned away by the size tests.
        bool config = protocol[0] == 'c';
        if (!(config ? load_configuration_definition(protocol.substr(7), loaded, error)
                     : load_definition_file(protocol.substr(11), loaded, error))) {
            fprintf(stderr, "orvo-voice: %s\n", error.c_str());
            return 2;
        }
        source.protocol = Protocol::definition;
        source.definition = &loaded;
    } else {
        return fail("--protocol takes other, accent, definition:FILE or config:FILE");
    }

    Transcript transcript;
    if (!transcript_path.empty() && !transcript.open(transcript_path)) {
        fprintf(stderr, "orvo-voice: cannot write %s: %s\n", transcript_path.c_str(), strerror(errno));
        return 2;
    }
    if (!wav.empty()) {
        // The result is ignored because an existing directory is no failure; stat then decides.
        // mkdir makes a single level, so a missing parent ends in the message below.
        mkdir(wav.c_str(), 0777);
        struct stat st;
        if (stat(wav.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            fprintf(stderr, "orvo-voice: cannot write WAV files into %s\n", wav.c_str());
            return 2;
        }
    }

    // A live line is spoken in real time, so that a stop finds its phrase
    // still sounding; a batch from standard input goes as fast as it renders.
    bool paced = !from_stdin;
    std::unique_ptr<Voice> voice;
    std::string error;
    // The order decides which voice wins: --speechd comes before --wav, and --wav before the
    // search for a sound device, so writing files does not depend on one being found.
    if (speechd) {
        voice = make_speechd_voice(error);
        if (!voice) {
            fprintf(stderr, "orvo-voice: %s\n", error.c_str());
            return 1;
        }
    } else if (!wav.empty()) {
        voice = std::make_unique<RenderedVoice>(paced, wav);
    } else if (sound_device_present()) {
        voice = make_playback_voice(error);
        if (!voice) {
            fprintf(stderr, "orvo-voice: %s\n", error.c_str());
            return 1;
        }
    } else {
        fprintf(stderr, "orvo-voice: no sound device found; nothing will be heard%s\n",
                transcript_path.empty() ? "" : ", the transcript is still written");
        voice = std::make_unique<RenderedVoice>(paced, "");
    }
    // A warning and not an exit: the run goes on without the files.
    if (!wav.empty() && !Renderer::instance().ok())
        fprintf(stderr, "orvo-voice: espeak-ng cannot start; no WAV files will be written\n");

    install_signal_handlers();
    int status;
    {
        // The block destroys the speaker before main returns, while the transcript it was given
        // and the definition behind source still exist. The voice is handed over to it; a null
        // transcript means none was asked for.
        Speaker speaker(std::move(voice), transcript_path.empty() ? nullptr : &transcript);
        // The count above left one transport, so standard input is what remains when port and
        // device are unset. line matters to the device alone.
        if (port > 0)
            status = listen_on(port, speaker, source);
        else if (!device.empty())
            status = read_device(device, line, speaker, source);
        else
            status = read_stdin(speaker, source);
    }
    return status;
}
