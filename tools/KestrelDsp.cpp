// kestrel-dsp: runs the program's signal processing on raw samples from stdin, for checking it
// from outside and timing it against other software.
//
//   kestrel-dsp chain --stream-rate HZ --offset HZ --mode N --filter LO,HI [--format s16|s24]
//       stdin: interleaved little-endian signed I/Q values at the stream rate; stdout: the
//       channel's audio, little-endian signed 16-bit mono at 48000 Hz.
//
//   kestrel-dsp spectrum --fft N --overlap O [--format s16|s24]
//       stdin: as for chain; stdout: for each spectrum frame N little-endian 32-bit floats in
//       display units, negative frequencies first: the values of Data Main's frames.
//
// The program's log lines (a channel that stays silent says why) go to stderr. Bad arguments: a
// one-line error on stderr and exit status 2.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LogStreamWriter.h"
#include "core/Logfile.h"
#include "engine/DemodChannel.h"
#include "engine/SampleConvert.h"
#include "engine/Spectrum.h"

namespace {

using namespace kestrel;

constexpr int kUsageError = 2;

struct UsageError {
    std::string text;
};

// --name value pairs; every command says which names it takes.
using Options = std::map<std::string, std::string, std::less<>>;

Options ParseOptions(int argc, char** argv, std::initializer_list<std::string_view> known) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool found = false;
        for (std::string_view name : known) {
            found = found || arg == name;
        }
        if (!found) {
            throw UsageError{"unknown argument '" + std::string(arg) + "'"};
        }
        if (i + 1 >= argc) {
            throw UsageError{"missing value after " + std::string(arg)};
        }
        if (!options.emplace(std::string(arg), argv[i + 1]).second) {
            throw UsageError{std::string(arg) + " given twice"};
        }
        ++i;
    }
    return options;
}

const std::string& Required(const Options& options, std::string_view name) {
    const auto it = options.find(name);
    if (it == options.end()) {
        throw UsageError{"missing " + std::string(name)};
    }
    return it->second;
}

int ParseInt(std::string_view text, std::string_view what) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw UsageError{std::string(what) + " must be an integer, not '" + std::string(text) +
                         "'"};
    }
    return value;
}

int ValueBytes(const Options& options) {
    const auto it = options.find("--format");
    if (it == options.end() || it->second == "s16") {
        return 2;
    }
    if (it->second == "s24") {
        return 3;
    }
    throw UsageError{"--format must be s16 or s24, not '" + it->second + "'"};
}

// Reads stdin whole units at a time; returns the pairs read into out (fewer only at the end of
// the input or after a read error, which Failed() then tells).
class CIqReader {
  public:
    explicit CIqReader(int valueBytes) : m_valueBytes(valueBytes) {}

    std::size_t ReadUnit(ComplexFloat* out, std::size_t pairs) {
        const std::size_t pairBytes = 2 * static_cast<std::size_t>(m_valueBytes);
        m_bytes.resize(pairs * pairBytes);
        std::size_t got = 0;
        while (got < m_bytes.size()) {
            const ssize_t n = read(STDIN_FILENO, m_bytes.data() + got, m_bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                m_error = errno;
                break;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        const std::size_t whole = got / pairBytes;
        if (m_valueBytes == 2) {
            ConvertIq16(m_bytes.data(), whole, out);
        } else {
            ConvertIq24(m_bytes.data(), whole, out);
        }
        return whole;
    }

    // Whether reading stopped on an error rather than at the end of the input; says which.
    bool Failed(const char* command) const {
        if (m_error == 0) {
            return false;
        }
        (void)std::fprintf(stderr, "kestrel-dsp %s: cannot read the samples: %s\n", command,
                           std::strerror(m_error));
        return true;
    }

  private:
    int m_valueBytes;
    int m_error = 0;
    std::vector<std::uint8_t> m_bytes;
};

bool WriteAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int RunChain(int argc, char** argv) {
    const Options options =
        ParseOptions(argc, argv, {"--stream-rate", "--offset", "--mode", "--filter", "--format"});
    const int rate = ParseInt(Required(options, "--stream-rate"), "--stream-rate");
    if (rate <= 0) {
        throw UsageError{"--stream-rate must be positive"};
    }
    const int offset = ParseInt(Required(options, "--offset"), "--offset");
    const int mode = ParseInt(Required(options, "--mode"), "--mode");
    const std::string& filter = Required(options, "--filter");
    const std::size_t comma = filter.find(',');
    if (comma == std::string::npos) {
        throw UsageError{"--filter must be LO,HI"};
    }
    const int low = ParseInt(std::string_view(filter).substr(0, comma), "--filter LO");
    const int high = ParseInt(std::string_view(filter).substr(comma + 1), "--filter HI");
    const int valueBytes = ValueBytes(options);

    CDemodChannel channel;
    channel.SetMode(mode);
    channel.SetFilter(low, high);
    channel.SetOffset(offset);

    CIqReader reader(valueBytes);
    std::vector<ComplexFloat> unit(CDemodChannel::kUnitPairs);
    std::vector<std::int16_t> pcm(CDemodChannel::kMaxAudioPerUnit);
    while (reader.ReadUnit(unit.data(), unit.size()) == unit.size()) {
        channel.Process(unit.data(), CDemodChannel::kUnitPairs, rate);
        const int n = channel.GetAudioCount();
        ConvertAudio16(channel.GetAudio(), static_cast<std::size_t>(n), pcm.data());
        // The samples are written little-endian, the byte order of every target we build for.
        if (!WriteAll(pcm.data(), static_cast<std::size_t>(n) * sizeof(std::int16_t))) {
            (void)std::fprintf(stderr, "kestrel-dsp: cannot write the audio\n");
            return 1;
        }
    }
    return reader.Failed("chain") ? 1 : 0;
}

int RunSpectrum(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, {"--fft", "--overlap", "--format"});
    const int n = ParseInt(Required(options, "--fft"), "--fft");
    const int overlap = ParseInt(Required(options, "--overlap"), "--overlap");
    const int valueBytes = ValueBytes(options);
    // The sizes Data Main accepts, brought down as Data Main brings them down.
    const std::optional<CSpectrum::Size> size = CSpectrum::Normalise(n, overlap);
    if (!size) {
        throw UsageError{"--fft must be a power of two of at least " +
                         std::to_string(1 << CSpectrum::kMinOrder) +
                         " and --overlap from 0 to below it"};
    }
    CSpectrum spectrum;
    if (!spectrum.Configure(*size)) {
        (void)std::fprintf(stderr, "kestrel-dsp spectrum: not enough memory for %d points\n",
                           size->n);
        return 1;
    }
    bool written = true;
    const auto writeFrame = [&written](std::unique_ptr<FftFrameRecord> frame) {
        // Little-endian floats, the byte order of every target we build for.
        written = written && WriteAll(frame->values.data(), frame->values.size() * sizeof(float));
    };
    CIqReader reader(valueBytes);
    std::vector<ComplexFloat> chunk(CDemodChannel::kUnitPairs);
    for (;;) {
        const std::size_t pairs = reader.ReadUnit(chunk.data(), chunk.size());
        spectrum.Feed(chunk.data(), pairs, writeFrame);
        if (!written) {
            (void)std::fprintf(stderr, "kestrel-dsp spectrum: cannot write the frames\n");
            return 1;
        }
        if (pairs < chunk.size()) {
            return reader.Failed("spectrum") ? 1 : 0;
        }
    }
}

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"chain", RunChain},
    {"spectrum", RunSpectrum},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        (void)std::fprintf(stderr, "kestrel-dsp: missing command (chain, spectrum)\n");
        return kUsageError;
    }
    kestrel::CLogStreamWriter logWriter(stderr);
    kestrel::GetLogfile().SetWindow(&logWriter);
    const std::string_view name = argv[1];
    for (const Command& command : kCommands) {
        if (name == command.name) {
            try {
                const int status = command.run(argc - 2, argv + 2);
                kestrel::GetLogfile().SetWindow(nullptr);
                return status;
            } catch (const UsageError& error) {
                (void)std::fprintf(stderr, "kestrel-dsp %s: %s\n", command.name,
                                   error.text.c_str());
                return kUsageError;
            }
        }
    }
    (void)std::fprintf(stderr, "kestrel-dsp: unknown command '%s'\n", argv[1]);
    return kUsageError;
}
