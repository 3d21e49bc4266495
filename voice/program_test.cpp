// orvo-voice as a user runs it: connections that come and go, bad input,
// a port already taken, a stop through the listener.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One run of the program as a child process, with pipes on its standard streams. Standard output
// and standard error share one pipe, so errors also holds what --help prints. The destructor kills
// a child that is still running, so a test that leaves early at a failed ASSERT leaves no process
// behind.
struct VoiceRun {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int err = -1;  // its standard error
    std::string errors;

    explicit VoiceRun(const std::vector<std::string>& args) {
        int in_pipe[2], err_pipe[2];
        if (pipe(in_pipe) != 0 || pipe(err_pipe) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in_pipe[0], 0);
            dup2(err_pipe[1], 1);
            dup2(err_pipe[1], 2);
            // A write end of its own input kept open here would keep the child from ever seeing
            // end of file after close_input.
            close(in_pipe[1]);
            close(err_pipe[0]);
            setenv("ORVO_VOICE_NO_SOUND", "1", 1);
            std::vector<char*> argv;
            static std::string binary = ORVO_VOICE_BINARY;
            argv.push_back(&binary[0]);
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached when execv failed. _exit skips the test process's exit handlers and buffered
            // output, which the fork copied.
            _exit(127);
        }
        close(in_pipe[0]);
        close(err_pipe[1]);
        in = in_pipe[1];
        err = err_pipe[0];
        // read_errors must return once the pipe is empty instead of waiting for the child, as wait
        // calls it in a loop with a deadline.
        fcntl(err, F_SETFL, O_NONBLOCK);
    }
    ~VoiceRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (in >= 0) close(in);
        if (err >= 0) close(err);
    }
    void send(const std::string& bytes) {
        // The pipe blocks, so a write larger than it can hold waits here until the child has read
        // enough; the count must then be complete.
        ASSERT_EQ(write(in, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    void close_input() {
        // Ends the child's input. The -1 keeps the destructor from closing the same number again,
        // which may belong to another file by then.
        close(in);
        in = -1;
    }
    // Its exit status, or -1 when it is still running after the time.
    int wait(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // Drained on every round: a child blocked on a full pipe would never exit.
            read_errors();
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The process is collected and its number can be reused, so the destructor must
                // not signal it.
                pid = -1;
                read_errors();
                // Death by a signal is told apart from an exit: SIGTERM, 15, gives 143, so a test
                // that expects 0 after SIGTERM shows that the program ended by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(5ms);
        }
    }
    void read_errors() {
        char buf[4096];
        ssize_t n;
        while ((n = read(err, buf, sizeof buf)) > 0) errors.append(buf, (size_t)n);
    }
};

int free_port() {
    // With sin_port left 0 the kernel picks an unused port, and getsockname tells which. The
    // socket is closed again, so the number is free but not reserved.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, (sockaddr*)&a, &len);
    close(s);
    return ntohs(a.sin_port);
}

int connect_to(int port) {
    // The child needs a moment before it listens, so this tries for about two seconds: 200
    // attempts, 10 ms apart, each on a new socket. -1 when none got through.
    for (int i = 0; i < 200; i++) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, (sockaddr*)&a, sizeof a) == 0) return s;
        close(s);
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

void send_to(int s, const std::string& bytes) { ASSERT_EQ(write(s, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

// A temporary directory removed with its contents. Tests declare it before the VoiceRun, so that
// by reverse destruction the child is gone before its files are deleted.
struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/orvo-voice-test-XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { system(("rm -rf " + path).c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::vector<std::vector<std::string>> transcript(const std::string& path) {
    // A file that does not exist yet gives no lines, so wait_for_line can start before the program
    // has created it.
    std::ifstream in(path);
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string f;
        while (std::getline(s, f, '\t')) fields.push_back(f);
        lines.push_back(fields);
    }
    return lines;
}

// Waits until the transcript has a line whose text is this.
bool wait_for_line(const std::string& path, const std::string& text, std::vector<std::string>* found = nullptr) {
    // About ten seconds in all, reading the whole file afresh every time. A line still being
    // written fails the test for six fields (seconds, state, rate, pitch, volume, text) or the
    // text comparison and is seen complete on a later round.
    for (int i = 0; i < 1000; i++) {
        for (auto& l : transcript(path)) {
            if (l.size() == 6 && l[5] == text) {
                if (found) *found = l;
                return true;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

TEST(OrvoVoice, HelpNamesEveryOptionAndBadOptionsFail) {
    VoiceRun help({"--help"});
    int status = help.wait(5000ms);
    EXPECT_EQ(status, 0);
    for (const char* option : {"--listen PORT", "--device PATH", "--line 9600,n,8,1", "--stdin",
                               "--protocol other|accent|definition:FILE", "--wav DIR", "--transcript FILE",
                               "--speechd", "--help"})
        EXPECT_NE(help.errors.find(option), std::string::npos) << option;
    VoiceRun bad({"--listen", "0"});
    EXPECT_EQ(bad.wait(5000ms), 2);
    EXPECT_NE(bad.errors.find("--listen needs a port number"), std::string::npos) << bad.errors;
    // No transport is named, so the count of 0 ends the run before /tmp is looked at.
    VoiceRun none({"--wav", "/tmp"});
    EXPECT_EQ(none.wait(5000ms), 2);
    VoiceRun line({"--device", "/dev/null", "--line", "9600,x,8,1"});
    EXPECT_EQ(line.wait(5000ms), 2);
    VoiceRun missing({"--stdin", "--protocol", "definition:/nonexistent/X.DEF"});
    EXPECT_EQ(missing.wait(5000ms), 2);
    EXPECT_NE(missing.errors.find("cannot open /nonexistent/X.DEF"), std::string::npos) << missing.errors;
}

TEST(OrvoVoice, APortInUseIsSaidAndFails) {
    int port = free_port();
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0);
    ASSERT_EQ(listen(s, 1), 0);
    VoiceRun run({"--listen", std::to_string(port)});
    int status = run.wait(5000ms);
    close(s);
    EXPECT_NE(status, 0);
    // -1 would mean that it was still running after five seconds, and would pass the check for
    // non-zero.
    EXPECT_NE(status, -1);
    EXPECT_NE(run.errors.find("port " + std::to_string(port) + " on 127.0.0.1 is already in use"), std::string::npos)
        << run.errors;
}

TEST(OrvoVoice, ConnectionsComeAndGoAndTheListenerStays) {
    Dir dir;
    int port = free_port();
    VoiceRun run({"--listen", std::to_string(port), "--transcript", dir.file("t.txt"), "--wav", dir.path});
    // One that connects and sends nothing.
    int silent = connect_to(port);
    ASSERT_GE(silent, 0);
    std::this_thread::sleep_for(100ms);
    close(silent);
    // One that leaves half a command behind.
    int half = connect_to(port);
    // The literal is split because a hex escape takes all hex digits that follow: \x013s would be
    // the byte 0x13 and an s. The command at the end is cut off before its letter, and must
    // neither be spoken nor hold back the words before it.
    send_to(half, "\x01" "3s" "first words\x01+3");
    close(half);
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "first words"));
    // DOSBox started again: a new connection while the old one is open.
    int old = connect_to(port);
    send_to(old, "\x1b" "R9" "accent words.\r");
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "accent words"));
    // old is still open here; the words arriving prove that a new connection is served without
    // waiting for the earlier one to close.
    int again = connect_to(port);
    send_to(again, "Hello again\r");
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "Hello again"));
    close(old);
    close(again);
    // -1 is the wanted result: all connections are closed and the program still runs.
    EXPECT_EQ(run.wait(100ms), -1) << "ended with a connection: " << run.errors;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait(5000ms), 0);
}

TEST(OrvoVoice, TheStopByteEndsThePhraseSoundingAndMarksItStopped) {
    Dir dir;
    int port = free_port();
    VoiceRun run({"--listen", std::to_string(port), "--transcript", dir.file("t.txt"), "--wav", dir.path});
    int s = connect_to(port);
    ASSERT_GE(s, 0);
    const std::string long_text =
        "This is a long line of text that takes several seconds to speak, so the stop key finds it sounding";
    send_to(s, "\x01" "3s" + long_text + "\r" + "queued behind it\r");
    // A listening port makes the voice paced, so by now the first phrase is sounding and far from
    // finished.
    std::this_thread::sleep_for(700ms);
    send_to(s, "\x18");
    std::this_thread::sleep_for(100ms);
    send_to(s, "after the stop\r");
    std::vector<std::string> stopped, queued, after;
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), long_text, &stopped));
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "after the stop", &after));
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "queued behind it", &queued));
    EXPECT_EQ(stopped[1], "stopped");
    EXPECT_EQ(queued[1], "stopped");
    EXPECT_EQ(after[1], "spoken");
    EXPECT_EQ(stopped[2], "rate=200");
    EXPECT_EQ(stopped[3], "pitch=50");
    EXPECT_EQ(stopped[4], "volume=120");
    // Seconds since the start, the stopped phrase first.
    EXPECT_LT(std::stod(stopped[0]), std::stod(after[0]));
    // The stopped phrase's WAV holds about as much as was heard before the stop.
    struct stat st;
    ASSERT_EQ(stat(dir.file("phrase-000001.wav").c_str(), &st), 0);
    // A 44-byte header, then 2 bytes a sample at 22050 samples a second: 0.7 s of sound makes
    // 30870 bytes behind the header. The bounds lie around the 700 ms waited before the stop.
    double seconds = (double)(st.st_size - 44) / 2 / 22050;
    EXPECT_GT(seconds, 0.4);
    EXPECT_LT(seconds, 1.2);
    close(s);
}

TEST(OrvoVoice, RandomBytesOnStandardInputThenAPhraseIsHeard) {
    // The fixed seed gives the same noise in every run; the generator carries on between
    // protocols, so each gets different bytes.
    std::mt19937 rng(3);
    for (const char* protocol : {"other", "accent", "definition:" VOICE_DEF_PATH}) {
        Dir dir;
        VoiceRun run({"--stdin", "--protocol", protocol, "--transcript", dir.file("t.txt")});
        std::string noise(200000, '\0');
        for (char& c : noise) c = (char)rng();
        run.send(noise);
        // The carriage returns close whatever phrase or command the noise left open, so the last
        // phrase stands alone.
        run.send("\r\r\r\r next phrase\r");
        run.close_input();
        EXPECT_EQ(run.wait(20000ms), 0) << protocol << ": " << run.errors;
        auto lines = transcript(dir.file("t.txt"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().back(), "next phrase") << protocol;
        for (auto& l : lines) {
            EXPECT_EQ(l.size(), 6u);
            // Control characters must not reach the text. Where char is signed, bytes from 0x80 up
            // are negative and pass.
            for (char c : l[5]) EXPECT_FALSE(c > 0 && c < 0x20) << protocol;
        }
    }
}

TEST(OrvoVoice, AMegabyteWithNoEndIsSpokenInPieces) {
    Dir dir;
    VoiceRun run({"--stdin", "--protocol", "other", "--transcript", dir.file("t.txt")});
    std::string words;
    while (words.size() < (1u << 20)) words += "word ";
    run.send(words);
    run.close_input();
    EXPECT_EQ(run.wait(20000ms), 0) << run.errors;
    auto lines = transcript(dir.file("t.txt"));
    // 1048580 bytes cut at 4096 come to a little over 256 pieces, and shorter pieces to more, so a
    // count of 200 or less means text was lost.
    EXPECT_GT(lines.size(), 200u);
    for (auto& l : lines) EXPECT_LE(l.back().size(), 4096u);
}

TEST(OrvoVoice, TooMuchUnspokenTextSendsXoffAndAStopSendsXon) {
    Dir dir;
    int port = free_port();
    VoiceRun run({"--listen", std::to_string(port), "--transcript", dir.file("t.txt"), "--wav", dir.path});
    int s = connect_to(port);
    ASSERT_GE(s, 0);
    std::string line(99, 'a');
    // Spaces at 9, 19 and so on to 89 make ten words of nine letters. With its carriage return a
    // line is 100 bytes, a screenful 2000 and the flood below 300000, or 150 screens.
    for (size_t i = 9; i < line.size(); i += 10) line[i] = ' ';
    std::string screenful;
    for (int i = 0; i < 20; i++) screenful += line + "\r";
    // A screen read now and then never reaches the mark.
    send_to(s, "\x01" "3s" + screenful);
    std::this_thread::sleep_for(200ms);
    char got = 0;
    EXPECT_EQ(recv(s, &got, 1, MSG_DONTWAIT), -1) << "flow byte " << (int)got << " after one screen";
    // Far more than any reading leaves waiting.
    std::string flood;
    while (flood.size() < 300000) flood += screenful;
    send_to(s, flood);
    pollfd p = {s, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(recv(s, &got, 1, 0), 1);
    EXPECT_EQ(got, 0x13);
    send_to(s, "\x18");
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(recv(s, &got, 1, 0), 1);
    // XON: the stop throws away the waiting text, so the sender may go on.
    EXPECT_EQ(got, 0x11);
    close(s);
}

TEST(OrvoVoice, ASerialDeviceIsReadAndItsEndIsNotTheProgramsEnd) {
    Dir dir;
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    VoiceRun run({"--device", name, "--line", "9600,n,8,1", "--transcript", dir.file("t.txt"), "--wav", dir.path});
    // Polls up to five seconds for the message that the device is being read, so that the bytes
    // below are not sent ahead of it.
    for (int i = 0; i < 500 && run.errors.find("reading") == std::string::npos; i++) {
        run.read_errors();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(run.errors.find(std::string("reading ") + name + " at 9600,n,8,1"), std::string::npos) << run.errors;
    // The accent mini's start has no phrase end: a pause lets it be heard.
    const std::string start = "\x1b" "Rd\x1b" "YX\x1b" "A3\x1b" "R9\x1b" "=B\x1b" "Op\x1b" "=F  Orvo and accent mini, ready.";
    ASSERT_EQ(write(master, start.data(), start.size()), (ssize_t)start.size());
    std::vector<std::string> line;
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "Orvo and accent mini, ready.", &line));
    EXPECT_EQ(line[4], "volume=95");
    // Closing both ends takes the device away; the program must stay and wait for a signal.
    close(slave);
    close(master);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(run.wait(100ms), -1) << "ended with its device: " << run.errors;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait(5000ms), 0);
}

TEST(OrvoVoice, ADefinitionOrvoWouldRefuseIsRefusedWithItsReason) {
    Dir dir;
    std::ifstream in(VOICE_DEF_PATH, std::ios::binary);
    std::string def((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lf_only;
    for (char c : def) {
        if (c != '\r') lf_only.push_back(c);
    }
    std::ifstream cfg_in(VOICE_CFG_PATH, std::ios::binary);
    std::string cfg((std::istreambuf_iterator<char>(cfg_in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(cfg.empty());
    // Pairs of a file and the reader that must turn it down: the wrong kind of file both ways,
    // files cut short, and line ends without their carriage return.
    struct Case {
        const char* name;
        std::string bytes;
        const char* protocol;
        const char* said;
    } cases[] = {
        {"VOICE.CFG", cfg, "definition:", "is not a synthesizer definition"},
        {"HALF.DEF", def.substr(0, def.size() / 2), "definition:", "is not a synthesizer definition"},
        {"LF.DEF", lf_only, "definition:", "is not a synthesizer definition"},
        {"VOICE.DEF", def, "config:", "is not a configuration file"},
        {"SHORT.CFG", cfg.substr(0, 600), "config:", "is not a configuration file"},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program starts.
        std::ofstream(dir.file(c.name), std::ios::binary) << c.bytes;
        VoiceRun run({"--stdin", "--protocol", std::string(c.protocol) + dir.file(c.name)});
        run.close_input();
        EXPECT_EQ(run.wait(10000ms), 2) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << c.name << ": " << run.errors;
    }
    // The whole files are taken.
    for (const char* p : {"definition:" VOICE_DEF_PATH, "config:" VOICE_CFG_PATH}) {
        // Without these, a reader that refused everything would pass the cases above.
        VoiceRun run({"--stdin", "--protocol", p});
        run.close_input();
        EXPECT_EQ(run.wait(10000ms), 0) << p << ": " << run.errors;
    }
}

TEST(OrvoVoice, AConfigurationGivesItsDefinition) {
    // DECtalk's start through the definition DECTALK.CFG holds: its
    // commands are obeyed, not read aloud.
    Dir dir;
    VoiceRun run({"--stdin", "--protocol", "config:" VOICE_CFG_DIR "/DECTALK.CFG", "--transcript", dir.file("t.txt")});
    run.send("[:ra 180] [:error sp :name paul :rate 180 :tsr off]  Orvo and DECtalk, ready.\x0b");
    run.close_input();
    EXPECT_EQ(run.wait(20000ms), 0) << run.errors;
    auto lines = transcript(dir.file("t.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][5], "Orvo and DECtalk, ready.");
}

TEST(OrvoVoice, ADeviceThatEndsAtOnceIsSaidOnceAndTriedSlowly) {
    VoiceRun run({"--device", "/dev/null"});
    // /dev/null ends at the first read, so 2.5 seconds leave room for many retries if they were
    // not slowed.
    std::this_thread::sleep_for(2500ms);
    run.read_errors();
    size_t opened = 0, at = 0;
    while ((at = run.errors.find("reading /dev/null", at)) != std::string::npos) opened++, at++;
    EXPECT_EQ(opened, 1u) << run.errors;
    // The count above looks for one message; this bound catches any other that is repeated at
    // every try.
    EXPECT_LT(std::count(run.errors.begin(), run.errors.end(), '\n'), 5) << run.errors;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait(5000ms), 0);
}

TEST(OrvoVoice, AfterAStopTheTranscriptStaysInTimeOrder) {
    Dir dir;
    int port = free_port();
    VoiceRun run({"--listen", std::to_string(port), "--transcript", dir.file("t.txt"), "--wav", dir.path});
    int s = connect_to(port);
    ASSERT_GE(s, 0);
    send_to(s, "\x01" "3s" "a line long enough to be sounding when the stop comes in\rsecond\rthird\r");
    std::this_thread::sleep_for(600ms);
    send_to(s, "\x18");
    std::this_thread::sleep_for(100ms);
    send_to(s, "after\r");
    ASSERT_TRUE(wait_for_line(dir.file("t.txt"), "after"));
    auto lines = transcript(dir.file("t.txt"));
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> texts, states;
    for (size_t i = 0; i < lines.size(); i++) {
        texts.push_back(lines[i][5]);
        states.push_back(lines[i][1]);
        if (i) {
            // Equal times are allowed, since phrases dropped by one stop can carry the same time.
            EXPECT_LE(std::stod(lines[i - 1][0]), std::stod(lines[i][0])) << "line " << i + 1;
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a line long enough to be sounding when the stop comes in", "second",
                                               "third", "after"}));
    EXPECT_EQ(states, (std::vector<std::string>{"stopped", "stopped", "stopped", "spoken"}));
    close(s);
}

namespace {

// A speech-dispatcher stand-in on a Unix socket, speaking the SSIP replies
// libspeechd waits for, but never telling that a phrase ended (a daemon
// without sound output); with answer_speak false it stops answering at the
// first phrase.
struct MuteDaemon {
    std::string path;
    int listener = -1;
    bool answer_speak;
    // Atomic because the server thread counts while the test reads; quit goes the other way.
    std::atomic<int> phrases{0};
    std::atomic<bool> quit{false};
    std::thread thread;

    MuteDaemon(const std::string& socket_path, bool answer) : path(socket_path), answer_speak(answer) {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        bind(listener, (sockaddr*)&a, sizeof a);
        listen(listener, 4);
        // Started last, when the socket already listens: a client that connects at once is queued,
        // and run sees all members set.
        thread = std::thread([this] { run(); });
    }
    ~MuteDaemon() {
        // quit comes first, since run and serve look at it between polls of at most 50 ms. The
        // thread is joined before the members it uses go away.
        quit = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
        unlink(path.c_str());
    }
    void run() {
        while (!quit) {
            pollfd p = {listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(listener, nullptr, nullptr);
            if (c < 0) continue;
            serve(c);
            close(c);
        }
    }
    void serve(int c) {
        std::string in;
        bool data = false;
        int id = 1;
        char buf[1024];
        while (!quit) {
            pollfd p = {c, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) return;
            // A read can end inside a line or bring several, so bytes are gathered and taken off
            // one CRLF at a time.
            in.append(buf, (size_t)n);
            size_t eol;
            while ((eol = in.find("\r\n")) != std::string::npos) {
                std::string line = in.substr(0, eol);
                in.erase(0, eol + 2);
                std::string reply;
                if (data) {
                    if (line != ".") continue;
                    data = false;
                    phrases++;
                    reply = "225-" + std::to_string(id++) + "\r\n225 OK MESSAGE QUEUED\r\n";
                } else if (line == "SPEAK" || line == "speak") {
                    if (!answer_speak) {
                        // Counted here since no dot will come: the client gets no reply and goes
                        // on waiting.
                        phrases++;
                        continue;
                    }
                    data = true;
                    reply = "230 OK RECEIVING DATA\r\n";
                } else if (line == "QUIT" || line == "quit") {
                    reply = "231 HAPPY HACKING\r\n";
                } else {
                    reply = "200 OK\r\n";
                }
                if (write(c, reply.data(), reply.size()) < 0) return;
            }
        }
    }
};

}  // namespace

TEST(OrvoVoice, ASpeechDispatcherWithoutSoundIsSaidAndNeitherItsEndNorASignalHangs) {
    Dir dir;
    {
        MuteDaemon daemon(dir.file("speechd.sock"), true);
        // Set in the test process because the child inherits it at the fork inside VoiceRun, and
        // cleared right after so that later runs do not.
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + dir.file("speechd.sock")).c_str(), 1);
        VoiceRun run({"--stdin", "--speechd", "--transcript", dir.file("t.txt")});
        unsetenv("SPEECHD_ADDRESS");
        run.send("one\rtwo\rthree\rfour\r");
        run.close_input();
        EXPECT_EQ(run.wait(15000ms), 0) << run.errors;
        EXPECT_NE(run.errors.find("speech-dispatcher has not said that a phrase ended"), std::string::npos)
            << run.errors;
        EXPECT_EQ(daemon.phrases, 4);
        EXPECT_EQ(transcript(dir.file("t.txt")).size(), 4u);
    }
    // A signal ends it while it waits for the daemon, and while the daemon
    // no longer answers at all.
    for (bool answers : {true, false}) {
        // The path is the same as before; the earlier daemon has unlinked it by now. run is
        // declared after daemon, so the child is gone before the daemon's thread is joined.
        MuteDaemon daemon(dir.file("speechd.sock"), answers);
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + dir.file("speechd.sock")).c_str(), 1);
        VoiceRun run({"--stdin", "--speechd"});
        unsetenv("SPEECHD_ADDRESS");
        run.send("a phrase that is never said to have ended\r");
        // Input stays open, so the program cannot end for lack of it. Once the phrase has arrived,
        // the 300 ms let it settle into waiting before the signal comes.
        for (int i = 0; i < 200 && daemon.phrases == 0; i++) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(daemon.phrases, 1) << run.errors;
        std::this_thread::sleep_for(300ms);
        kill(run.pid, SIGTERM);
        int status = run.wait(6000ms);
        // Any status will do here; what counts is that it ended within six seconds.
        EXPECT_NE(status, -1) << (answers ? "waiting for the phrase's end" : "the daemon silent") << ": " << run.errors;
    }
}
