// kestrel-headless: the program without its windows. Connects to a console, plays the channels
// given on the command line on their soundcards and writes the log to standard error.
//
//   kestrel-headless [--console HOST] [--port TCP] [--udp UDP] [--seconds N]
//                    [--speed 0|1|2] [--enhanced]
//                    --channel OFFSET_HZ,MODE,LOW_HZ,HIGH_HZ[,SOUNDCARD] ...
//   kestrel-headless --default-soundcard
//   kestrel-headless --help
//
// A channel without SOUNDCARD plays on the sound server's default output. --default-soundcard
// prints that output's name as the soundcard list shows it, and its number, one line each, and
// ends (status 1 when there is none): what a channel set must name to play there.
//
// The console's password is read from the environment variable KESTREL_CONSOLE_PASSWORD, so it
// never shows in the process list.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/DemodMode.h"
#include "core/LogStreamWriter.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "engine/SoundcardList.h"
#include "shell/HeadlessApp.h"

namespace {

using kestrel::ChannelSetup;

// A signal handler is passed no context, so it finds the application here. It is set only while
// the object in main's inner block is in use.
kestrel::CHeadlessApp* g_pApp = nullptr;

// The null test makes a signal that comes after the run has been shut down do nothing.
extern "C" void OnSignal(int /*signal*/) {
    if (g_pApp != nullptr) {
        g_pApp->Quit();  // only writes to an eventfd: safe in a signal handler
    }
}

// What the command line asks for. The ports stay text and are handed on as typed; ParseOptions
// checks the ranges of seconds and speed and the number of channels.
struct Options {
    kestrel::ConsoleConnectSettings console{"127.0.0.1", "50009", "50009", {}, false};
    int seconds = 0;  // 0: until interrupted
    int speed = 1;
    bool enhanced = false;
    std::vector<ChannelSetup> channels;
    bool printDefaultSoundcard = false;
};

constexpr const char* kUsage =
    "usage: kestrel-headless [--console HOST] [--port TCP] [--udp UDP] [--seconds N] "
    "[--speed 0|1|2] [--enhanced] --channel OFFSET,MODE,LOW,HIGH[,SOUNDCARD] ...\n"
    "       kestrel-headless --default-soundcard\n"
    "       kestrel-headless --help\n";

// Never returns, and the parsing code relies on that: it calls this in the middle of a check and
// carries on below as if the value were good. Status 2 sets wrong arguments apart from a run that
// failed, which gives 1.
[[noreturn]] void Usage(const std::string& error) {
    (void)std::fprintf(stderr, "kestrel-headless: %s\n", error.c_str());
    (void)std::fputs(kUsage, stderr);
    std::exit(2);
}

// Ends the program as soon as --help is met, so arguments after it are not looked at, while a
// wrong one before it is still reported.
[[noreturn]] void Help() {
    (void)std::fputs(kUsage, stdout);
    (void)std::fputs(
        "\n"
        "Plays up to 15 channels of a console's stream, each on its soundcard, and writes the log\n"
        "to standard error.\n"
        "  --console HOST       the console's address (127.0.0.1)\n"
        "  --port TCP           the console's command port (50009)\n"
        "  --udp UDP            the port the stream is received on (50009)\n"
        "  --seconds N          ends after N seconds (0: when interrupted, the default)\n"
        "  --speed 0|1|2        the waterfall's speed, Slow, Medium (the default) or Fast,\n"
        "                       which sets the spectrum's transform size and overlap\n"
        "  --enhanced           the spectrum's Enhanced resolution\n"
        "  --channel OFFSET,MODE,LOW,HIGH[,SOUNDCARD]\n"
        "                       a channel: its offset from the stream's centre in Hz, its mode\n"
        "                       (0 to 17), its filter's edges in Hz, and the soundcard it plays\n"
        "                       on. A SOUNDCARD is chosen by its listed name only, as the\n"
        "                       Soundcard menu shows it (\"Name (2)\" for the second of twin\n"
        "                       cards); a name that is not listed plays nowhere until a card of\n"
        "                       that name is. Without SOUNDCARD the channel plays on the sound\n"
        "                       server's default output.\n"
        "  --default-soundcard  prints the default output's listed name and its number, and ends\n"
        "  --help               prints this and ends\n"
        "The console's password, if it wants one, is read from KESTREL_CONSOLE_PASSWORD.\n",
        stdout);
    std::exit(0);
}

// A whole decimal number and nothing else.
bool ParseInt(const std::string& text, int& value) {
    // from_chars takes a minus sign but no plus sign and no leading space, and reports overflow:
    // "-250" passes, while "+250", " 250" and "3000000000" are refused. The test on next refuses
    // "12x", though value then already holds 12, so it counts only when the result is true.
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end && !text.empty();
}

// Turns one --channel value into a setup; any mistake ends the program through Usage.
// "-5000,1,-3000,3000" at index 0 gives offset -5000, mode 1, edges -3000 and 3000 and the title
// "Channel 1".
ChannelSetup ParseChannel(const std::string& text, int index) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at each comma and keeps empty parts, so "0,1,,3000" has four parts and its empty
    // third one is then refused by ParseInt. For the last part comma is npos, and substr cuts the
    // huge length down to the end of the text.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // A comma inside a soundcard name makes a sixth part and is refused here.
    if (parts.size() < 4 || parts.size() > 5) {
        Usage("--channel takes OFFSET,MODE,LOW,HIGH[,SOUNDCARD]: " + text);
    }
    ChannelSetup channel;
    channel.index = index;
    if (!ParseInt(parts[0], channel.offsetHz) || !ParseInt(parts[1], channel.mode) ||
        !ParseInt(parts[2], channel.filterLow) || !ParseInt(parts[3], channel.filterHigh)) {
        Usage("--channel needs whole numbers: " + text);
    }
    // The limit comes from kDemodModeCount, but the message and the help text spell out 17, so
    // they must change with it.
    if (channel.mode < 0 || channel.mode >= kestrel::kDemodModeCount) {
        Usage("--channel mode must be 0 to 17: " + text);
    }
    // With four parts the soundcard keeps the default of ChannelSetup.
    if (parts.size() == 5) {
        channel.soundcard = parts[4];
    }
    channel.title = "Channel " + std::to_string(index + 1);
    return channel;
}

// A wrong argument ends the program in Usage, so main gets only options that passed the checks and
// needs no error path for them.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the option's value, so a branch must call it exactly once; a second call
        // would swallow the next option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--console") {
            options.console.address = value();
        } else if (arg == "--port") {
            options.console.tcpPort = value();
        } else if (arg == "--udp") {
            options.console.udpPort = value();
        } else if (arg == "--seconds") {
            if (!ParseInt(value(), options.seconds) || options.seconds < 0) {
                Usage("--seconds needs a whole number of seconds");
            }
        } else if (arg == "--speed") {
            if (!ParseInt(value(), options.speed) || options.speed < 0 || options.speed > 2) {
                Usage("--speed is 0 (Slow), 1 (Medium) or 2 (Fast)");
            }
        } else if (arg == "--default-soundcard") {
            options.printDefaultSoundcard = true;
        } else if (arg == "--help") {
            Help();
        } else if (arg == "--enhanced") {
            options.enhanced = true;
        } else if (arg == "--channel") {
            // Channels are numbered from 0 in the order given. The count is tested before the
            // value is parsed, so one channel too many is reported as such even when its text is
            // wrong.
            const int index = static_cast<int>(options.channels.size());
            if (index >= kestrel::CWorkerThreads::kDemodCount) {
                Usage("at most 15 channels");
            }
            options.channels.push_back(ParseChannel(value(), index));
        } else {
            Usage("unknown argument " + arg);
        }
    }
    // Tested after the loop, so that --default-soundcard counts wherever it stands on the line.
    if (options.channels.empty() && !options.printDefaultSoundcard) {
        Usage("give at least one --channel");
    }
    // When the variable is not set, the password stays empty as Options starts it.
    if (const char* password = std::getenv("KESTREL_CONSOLE_PASSWORD")) {
        options.console.password = password;
    }
    return options;
}

// Returns the program's exit status. The default output is an index, negative when there is none,
// and the same index picks the name and the number from their two lists.
int PrintDefaultSoundcard() {
    const kestrel::CSoundcardList soundcards(kestrel::CSoundcardList::Logging::kOff);
    const int fallback = soundcards.GetDefaultOutput();
    if (fallback < 0) {
        const std::string& why = soundcards.ErrorDetail();
        (void)std::fprintf(stderr, "kestrel-headless: the sound server has no default output%s%s\n",
                           why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    const auto at = static_cast<std::size_t>(fallback);
    (void)std::printf("%s\n%u\n", soundcards.GetOutputNames()[at].c_str(),
                      soundcards.GetOutputIds()[at]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // Answered before the settings, the log and the application are set up; channels given along
    // with it are ignored.
    if (options.printDefaultSoundcard) {
        return PrintDefaultSoundcard();
    }

    // The headless program keeps no options between runs (the numbers of twin soundcards it
    // shares with the window's program, in their own file).
    kestrel::CMemorySettingsStore settings;
    // The global options and the log keep pointers to settings and logWriter, which are locals of
    // main. Both are therefore detached at the end, after the inner block has destroyed the
    // application that may still use them.
    kestrel::GetRegistryOptions().SetStore(&settings);
    kestrel::CLogStreamWriter logWriter(stderr);
    kestrel::GetLogfile().SetWindow(&logWriter);

    int status = 0;
    {
        kestrel::CHeadlessApp app;
        // Set before the handlers are installed, so that the first signal they catch already finds
        // the application.
        g_pApp = &app;
        (void)std::signal(SIGINT, OnSignal);
        (void)std::signal(SIGTERM, OnSignal);

        // Speed and resolution are set before Connect, so that they are in place when the stream
        // begins.
        app.Router().SetWaterfallSpeed(options.speed);
        app.Router().SetEnhanced(options.enhanced);
        // A failed Start is only remembered for the exit status; the channels are still applied
        // and the run goes on.
        if (!app.Start()) {
            status = 1;
        }
        for (const ChannelSetup& channel : options.channels) {
            app.ApplyChannel(channel);
        }
        app.Connect(options.console);
        // The LL suffix makes the product 64 bits wide: 3000000 seconds are 3000000000 ms, more
        // than a 32-bit int holds. With seconds at 0 the limit is 365 days, which serves as no
        // limit.
        const auto limit = options.seconds > 0
                               ? std::chrono::milliseconds(options.seconds * 1000LL)
                               : std::chrono::milliseconds(std::chrono::hours(24 * 365));
        // The condition is never true, which leaves the time limit and the Quit from OnSignal to
        // end the run.
        app.RunUntil([] { return false; }, limit);
        if (!app.Shutdown()) {
            status = 1;
        }
        // The handlers stay installed, so the pointer is cleared before the block ends; otherwise
        // a late signal would call Quit on a destroyed object.
        g_pApp = nullptr;
    }
    kestrel::GetLogfile().SetWindow(nullptr);
    kestrel::GetRegistryOptions().SetStore(nullptr);
    return status;
}
