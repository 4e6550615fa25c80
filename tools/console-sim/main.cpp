// console-sim: a stand-in console for tests and demonstrations. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/console-sim/ConsoleSimulator.h"

namespace {

using kestrel::sim::ReplyFault;
using kestrel::sim::SceneSignal;
using kestrel::sim::SimulatorOptions;

// Written by the signal handler and polled by main; volatile sig_atomic_t is the type the language
// lets a handler write.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag. Stopping the simulator and printing the total are left to main, because
// neither may be done inside a signal handler.
void OnSignal(int /*signal*/) {
    g_stop = 1;
}

// Goes to standard output for --help and to standard error after a bad argument. The defaults
// quoted here are plain text: the real ones are in SimulatorOptions, SceneOptions and Parse, and
// must be changed together with it.
const char* const kUsage = R"(usage: console-sim [options]
A stand-in console: listens for the program's framed commands, answers "Start" by streaming
I/Q datagrams to the sender at the UDP port the command names, in real time.

  --bind ADDR           address to listen on (default 127.0.0.1)
  --port N              TCP port (default 50009; 0 picks a free one, printed at start)
  --rate HZ             sample rate, 48000 to 10000000 (default 2000000)
  --bits 16|24          value width (default 16)
  --values N            values per datagram, even (default: as many as fit in 4095 bytes)
  --centre HZ           centre frequency in the headers (default 10000000)
  --tone OFFSET,DB      a tone at OFFSET Hz from the centre, at DB dB relative to full
                        scale: a signed level, -20 is 20 dB below full scale (default -20);
                        levels near 0 and above clip
  --am OFFSET,DB,MODHZ,DEPTH   an AM carrier, DB as for --tone
  --fm OFFSET,DB,MODHZ,DEVHZ   an FM carrier, DB as for --tone
  --noise DB            noise level per component in dB relative to full scale, signed
                        (default -70; -999: none)
  --file PATH           play a raw I/Q file (in the stream's width) in a loop instead
  --password TEXT       the password "Start" must carry (default: any)
  --signal HZ,BW,MODE   the console's own channel in the once-a-second report
  --no-reports          send no channel reports
Faults (each every N-th datagram):
  --gap-every N --short-every N --truncated-every N --oversized-every N
  --widthless-every N --foreign-every N (extra copies from --foreign-address, 127.0.0.2)
  --udp-source ADDR     send every datagram from this local address
  --say TEXT            answer every "Start" with an "Error" frame carrying TEXT
  --reply-fault KIND    bad-mark, short-total, long-total, split or coalesce
  --abrupt-close MS     reset the connection MS after "Start"
)";

// Splits at commas and reads each item with strtod, so an item that is no number becomes 0. An
// empty item in the middle keeps its place: "5000,,300" gives 5000, 0, 300. Empty text gives an
// empty list.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        numbers.push_back(std::strtod(item.c_str(), nullptr));
    }
    return numbers;
}

// Writes the arguments over the defaults already in options. Returns false after printing the
// reason, and main then ends with status 2. A repeated option replaces its earlier value, except
// --tone, --am and --fm, which add a signal each time.
bool Parse(int argc, char** argv, SimulatorOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        // Handled before the lookup below, because it takes no value and must not swallow the next
        // argument.
        if (arg == "--no-reports") {
            options.signalReports = false;
            continue;
        }
        // The options that take a value. Each name must be both here and in the chain of branches
        // below; a name in only one of the two is reported as unknown.
        static const std::set<std::string> kValued = {"--bind",
                                                      "--port",
                                                      "--rate",
                                                      "--bits",
                                                      "--values",
                                                      "--centre",
                                                      "--tone",
                                                      "--am",
                                                      "--fm",
                                                      "--noise",
                                                      "--file",
                                                      "--password",
                                                      "--signal",
                                                      "--gap-every",
                                                      "--short-every",
                                                      "--truncated-every",
                                                      "--oversized-every",
                                                      "--widthless-every",
                                                      "--foreign-every",
                                                      "--foreign-address",
                                                      "--udp-source",
                                                      "--say",
                                                      "--abrupt-close",
                                                      "--reply-fault"};
        // Tested before the missing value, so that a mistyped option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (kValued.count(arg) == 0) {
            std::cerr << "console-sim: unknown option " << arg << "\n" << kUsage;
            return false;
        }
        if (i + 1 >= argc) {
            std::cerr << "console-sim: " << arg << " needs a value\n" << kUsage;
            return false;
        }
        // Takes the next argument whatever it looks like, so signed levels such as "--noise -70"
        // work. The increment also keeps the loop from reading the value as an option.
        const std::string value = argv[++i];
        // Text that does not begin with a number reads as 0, and anything after the digits is
        // ignored: "12abc" gives 12.
        const auto number = [&] {
            return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        };
        // Split for every option, but used only by the signal options and --signal, through at.
        const std::vector<double> list = Numbers(value);
        // The fallback stands in only for items missing at the end: "--tone 5000" gets the level
        // -20, while "--am 5000,,400" has an empty second item and gets the level 0.
        const auto at = [&](std::size_t k, double fallback) {
            return k < list.size() ? list[k] : fallback;
        };
        if (arg == "--bind") {
            options.bindAddress = value;
        } else if (arg == "--port") {
            options.tcpPort = number();
        } else if (arg == "--rate") {
            options.scene.sampleRate =
                static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--bits") {
            const int bits = number();
            options.scene.bytesPerValue = bits == 16 ? 2 : bits == 24 ? 3 : 0;  // 0: refused
        } else if (arg == "--values") {
            options.valuesPerDatagram = number();
        } else if (arg == "--centre") {
            // Read as unsigned, since a centre above 2147483647 does not fit the int that number
            // returns.
            options.centreFrequency =
                static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--tone" || arg == "--am" || arg == "--fm") {
            SceneSignal signal;
            signal.kind = arg == "--tone" ? SceneSignal::Kind::kTone
                          : arg == "--am" ? SceneSignal::Kind::kAm
                                          : SceneSignal::Kind::kFm;
            signal.offsetHz = at(0, 0);
            signal.levelDb = at(1, -20);
            signal.modulationHz = at(2, 1000);
            // The fourth item fills both depth and deviationHz, and the kind decides which of them
            // the scene reads: "--am 0,-20,400,0.8" uses 0.8 as the depth and ignores it as a
            // deviation.
            signal.depth = at(3, 0.5);
            signal.deviationHz = at(3, 5000);
            options.scene.signals.push_back(signal);
        } else if (arg == "--noise") {
            options.scene.noiseDb = std::strtod(value.c_str(), nullptr);
        } else if (arg == "--file") {
            options.iqFile = value;
        } else if (arg == "--password") {
            options.password = value;
        } else if (arg == "--signal") {
            // Replaces the whole record, so items left out become 0 and do not keep the default:
            // "7000000,5000" sets the last field to 0.
            options.signal = {static_cast<std::int32_t>(at(0, 0)),
                              static_cast<std::int32_t>(at(1, 0)),
                              static_cast<std::int32_t>(at(2, 0))};
        } else if (arg == "--gap-every") {
            options.gapEvery = number();
        } else if (arg == "--short-every") {
            options.shortEvery = number();
        } else if (arg == "--truncated-every") {
            options.truncatedEvery = number();
        } else if (arg == "--oversized-every") {
            options.oversizedEvery = number();
        } else if (arg == "--widthless-every") {
            options.widthlessEvery = number();
        } else if (arg == "--foreign-every") {
            options.foreignEvery = number();
        } else if (arg == "--foreign-address") {
            options.foreignAddress = value;
        } else if (arg == "--udp-source") {
            options.udpSource = value;
        } else if (arg == "--say") {
            options.say = value;
        } else if (arg == "--abrupt-close") {
            options.abruptCloseMs = number();
        } else if (arg == "--reply-fault") {
            // There is one fault at a time: a second --reply-fault replaces the first. The names
            // are matched exactly and must agree with those in kUsage.
            if (value == "bad-mark") {
                options.replyFault = ReplyFault::kBadMark;
            } else if (value == "short-total") {
                options.replyFault = ReplyFault::kShortTotal;
            } else if (value == "long-total") {
                options.replyFault = ReplyFault::kLongTotal;
            } else if (value == "split") {
                options.replyFault = ReplyFault::kSplit;
            } else if (value == "coalesce") {
                options.replyFault = ReplyFault::kCoalesce;
            } else {
                std::cerr << "console-sim: unknown reply fault " << value << "\n";
                return false;
            }
        } else {
            // Reached only by a name that kValued lists but no branch above handles.
            std::cerr << "console-sim: unknown option " << arg << "\n" << kUsage;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    if (!Parse(argc, argv, options)) {
        return 2;
    }
    // The built-in scene is used only when neither a signal nor a file was given; --rate or
    // --noise alone still gets it.
    if (options.scene.signals.empty() && options.iqFile.empty()) {
        // The values follow the field order of SceneSignal: kind, offset, level, modulation,
        // depth, deviation. At the default rate of 2000000 Hz the stream reaches 1 MHz either side
        // of the centre, so all three carriers fall inside it.
        options.scene.signals.push_back({SceneSignal::Kind::kTone, 100000, -20, 0, 0, 0});
        options.scene.signals.push_back({SceneSignal::Kind::kAm, -250000, -30, 1000, 0.8, 0});
        options.scene.signals.push_back({SceneSignal::Kind::kFm, 400000, -30, 1000, 0, 5000});
    }
    // Events go to standard error, which leaves standard output to the listening line and the
    // final total. It must be set before the simulator is built, because the constructor takes the
    // options by value.
    options.log = [](const std::string& line) { std::cerr << "console-sim: " << line << "\n"; };
    (void)std::signal(SIGINT, OnSignal);
    (void)std::signal(SIGTERM, OnSignal);

    kestrel::sim::CConsoleSimulator simulator(options);
    std::string error;
    if (!simulator.Start(error)) {
        std::cerr << "console-sim: " << error << "\n";
        return 1;
    }
    // Asks the simulator for the port, since with --port 0 the number in options is not the one in
    // use. std::endl flushes, so that a script reading through a pipe gets the line at once.
    std::cout << "console-sim listening on " << options.bindAddress << ":" << simulator.Port()
              << std::endl;
    // Polls because a signal handler may not notify a condition variable; a signal is noticed
    // within about a tenth of a second.
    while (g_stop == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Stopped before the total is read, so that datagrams sent up to the stop are counted.
    simulator.Stop();
    std::cout << "console-sim sent " << simulator.DatagramsSent() << " datagrams" << std::endl;
    return 0;
}
