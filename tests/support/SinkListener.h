#pragma once
// What a listener hears on a sink of the private sound server: `parec` records the sink's monitor
// as any recorder does, at its default settings or with a latency asked for, and the recording is
// judged in 100 ms blocks, each of which carries the channel's tone at its level without a gap of
// 5 ms, or does not.
//
// The default settings matter: a reader that asks for a low latency makes the server run the sink
// at low latency, which hides a stream that only plays steadily when somebody drives its sink.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrel::testing {

// What a 100 ms block holds of a tone: its amplitude over the block, and the weakest it is over
// any 5 ms of it (windows of 5 ms, 2.5 ms apart: a gap of 6 ms or more anywhere, or of 5 ms inside
// a block, silences the weightier half of one of them). A listener hears a gap of a few
// milliseconds as a click, which hardly moves the block's amplitude.
struct BlockTone {
    double amplitude = 0.0;
    double weakest = 0.0;
};

// Measures blocks of one tone with its window tables made once: a recorder of fifteen sinks must
// keep up on a small machine.
class CToneMeter {
  public:
    static constexpr std::size_t kBlock = 4800;  // 100 ms at 48000 Hz
    static constexpr std::size_t kWindow = 240;  // 5 ms
    static constexpr std::size_t kHop = 120;

    explicit CToneMeter(double frequency)
        : m_block(MakeTable(kBlock, frequency)), m_window(MakeTable(kWindow, frequency)) {}

    // The tone's amplitude over a whole block.
    double Amplitude(const std::int16_t* block) const { return Amplitude(block, m_block); }

    BlockTone Measure(const std::int16_t* block) const {
        BlockTone tone{Amplitude(block), 0.0};
        tone.weakest = tone.amplitude;
        for (std::size_t at = 0; at + kWindow <= kBlock; at += kHop) {
            tone.weakest = std::min(tone.weakest, Amplitude(block + at, m_window));
        }
        return tone;
    }

  private:
    struct Table {
        std::vector<double> cosine;  // Hann window times the tone's cosine and sine
        std::vector<double> sine;
    };

    static Table MakeTable(std::size_t count, double frequency) {
        Table table{std::vector<double>(count), std::vector<double>(count)};
        const double w = 2.0 * std::numbers::pi * frequency / 48000.0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto x = static_cast<double>(i);
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x / static_cast<double>(count));
            table.cosine[i] = hann * std::cos(w * x);
            table.sine[i] = hann * std::sin(w * x);
        }
        return table;
    }

    static double Amplitude(const std::int16_t* samples, const Table& table) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < table.cosine.size(); ++i) {
            re += table.cosine[i] * samples[i];
            im -= table.sine[i] * samples[i];
        }
        return 4.0 * std::hypot(re, im) / static_cast<double>(table.cosine.size());
    }

    Table m_block;
    Table m_window;
};

struct Continuity {
    int blocks = 0;      // 100 ms blocks judged, from the first second after the sound began
    int carrying = 0;    // of them, those that carry the tone at its level without a gap
    int gapped = 0;      // of the others, those at their level but with a gap of 5 ms or more
    double level = 0.0;  // the tone's level: the median of the judged blocks' amplitudes
    bool heard = false;  // whether the tone was heard at all
    double Share() const { return blocks == 0 ? 0.0 : static_cast<double>(carrying) / blocks; }
};

// Judges a recording by its 100 ms blocks. The sound begins with the first block whose tone
// reaches onsetAmplitude; the second after that is left out (the channel's AGC settles, an idle
// sink holds sound back). A block carries the tone when its amplitude is within 6 dB of the
// median and no 5 ms of it falls more than 6 dB below the median.
inline Continuity JudgeBlocks(const std::vector<BlockTone>& blocks,
                              double onsetAmplitude = 1000.0) {
    Continuity result;
    const auto onset = std::find_if(blocks.begin(), blocks.end(), [&](const BlockTone& b) {
        return b.amplitude >= onsetAmplitude;
    });
    if (onset == blocks.end()) {
        return result;
    }
    result.heard = true;
    if (blocks.end() - onset <= 10) {
        return result;
    }
    const std::vector<BlockTone> judged(onset + 10, blocks.end());
    std::vector<double> sorted;
    sorted.reserve(judged.size());
    for (const BlockTone& block : judged) {
        sorted.push_back(block.amplitude);
    }
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    result.level = sorted[sorted.size() / 2];
    result.blocks = static_cast<int>(judged.size());
    for (const BlockTone& block : judged) {
        if (block.amplitude < result.level / 2 || block.amplitude > result.level * 2) {
            continue;
        }
        if (block.weakest < result.level / 2) {
            ++result.gapped;
        } else {
            ++result.carrying;
        }
    }
    return result;
}

// Records one sink's monitor through `parec` from construction until Stop(), and measures the
// tone in every 100 ms block as it comes. A long run keeps only the blocks' measures.
class CSinkListener {
  public:
    static constexpr std::size_t kBlock = CToneMeter::kBlock;

    // latencyMs 0: parec's defaults, as a user's recorder runs it.
    CSinkListener(const std::string& sinkName, int latencyMs, double toneHz = 1000.0,
                  bool keepSamples = true)
        : m_meter(toneHz), m_bKeepSamples(keepSamples) {
        m_args = {"parec",          "--device=" + sinkName + ".monitor",
                  "--rate=48000",   "--channels=1",
                  "--format=s16le", "--raw"};
        if (latencyMs > 0) {
            m_args.push_back("--latency-msec=" + std::to_string(latencyMs));
        }
        if (!Spawn()) {
            return;
        }
        m_reader = std::thread([this] { Read(); });
        // Named, so that measurements of the program can leave the listener's own work out.
        pthread_setname_np(m_reader.native_handle(), kThreadName);
    }
    static constexpr const char* kThreadName = "Sink listener";

    ~CSinkListener() { Stop(); }
    CSinkListener(const CSinkListener&) = delete;
    CSinkListener& operator=(const CSinkListener&) = delete;

    bool IsRunning() const {
        const std::lock_guard<std::mutex> lock(m_processLock);
        return m_pid != 0;
    }

    // Ends the recording; what was recorded stays.
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(m_processLock);
            m_bStopping = true;
            if (m_pid != 0) {
                kill(m_pid, SIGTERM);
            }
        }
        if (m_reader.joinable()) {
            m_reader.join();
        }
        Reap();
    }

    std::vector<std::int16_t> Samples() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_samples;
    }
    // How many samples have come since the first whose magnitude passed threshold (0 before
    // one has). Scans only what came since the last call: a wait may ask as often as it likes.
    std::size_t SamplesSinceLoud(int threshold) {
        const std::lock_guard<std::mutex> lock(m_lock);
        while (m_nFirstLoud == m_nScanned && m_nScanned < m_samples.size()) {
            if (std::abs(m_samples[m_nScanned]) <= threshold) {
                m_nFirstLoud = ++m_nScanned;
            } else {
                m_nScanned = m_samples.size();
            }
        }
        return m_samples.size() - m_nFirstLoud;
    }
    // How steadily the tone was heard so far.
    Continuity Judge() const;

  private:
    static constexpr int kConnectTries = 5;

    // Starts parec with its output on m_nFd; false when it cannot be started.
    bool Spawn() {
        int out[2] = {-1, -1};
        // Close-on-exec: listeners that try again start their recorders from their own threads
        // at the same moment, and a recorder that kept another's pipe open would keep that
        // listener from ever seeing its own recorder end.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<char*> argv;
        argv.reserve(m_args.size() + 1);
        for (std::string& arg : m_args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        const bool spawned =
            posix_spawnp(&pid, "parec", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!spawned) {
            close(out[0]);
            return false;
        }
        const std::lock_guard<std::mutex> lock(m_processLock);
        m_pid = pid;
        m_nFd = out[0];
        if (m_bStopping) {  // asked to stop while this one started
            kill(m_pid, SIGTERM);
        }
        return true;
    }

    // Waits for the recorder and closes its pipe.
    void Reap() {
        const std::lock_guard<std::mutex> lock(m_processLock);
        if (m_pid != 0) {
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        if (m_nFd >= 0) {
            close(m_nFd);
            m_nFd = -1;
        }
    }

    void Read() {
        std::vector<std::int16_t> block(kBlock);
        std::size_t filled = 0;  // bytes of block
        auto* bytes = reinterpret_cast<char*>(block.data());
        bool recorded = false;  // whether this parec gave anything
        for (int tries = 1;;) {
            const ssize_t n = read(m_nFd, bytes + filled, kBlock * 2 - filled);
            if (n <= 0) {
                // A server busy with many new clients at once may refuse one: a recorder that
                // ended before it gave anything tries again. One that ended later does not, as
                // its recording would hide the time it missed.
                {
                    const std::lock_guard<std::mutex> lock(m_processLock);
                    if (m_bStopping || recorded || tries >= kConnectTries) {
                        return;
                    }
                }
                Reap();
                std::this_thread::sleep_for(std::chrono::milliseconds(200 * tries));
                ++tries;
                if (!Spawn()) {
                    return;
                }
                continue;
            }
            recorded = true;
            const std::size_t whole = filled / 2;
            filled += static_cast<std::size_t>(n);
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_bKeepSamples) {
                m_samples.insert(m_samples.end(),
                                 block.begin() + static_cast<std::ptrdiff_t>(whole),
                                 block.begin() + static_cast<std::ptrdiff_t>(filled / 2));
            }
            if (filled == kBlock * 2) {
                m_tones.push_back(m_meter.Measure(block.data()));
                filled = 0;
            }
        }
    }

    const CToneMeter m_meter;
    const bool m_bKeepSamples;
    std::vector<std::string> m_args;
    mutable std::mutex m_processLock;  // the recorder's process, and whether to stop
    pid_t m_pid = 0;
    int m_nFd = -1;
    bool m_bStopping = false;
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::vector<std::int16_t> m_samples;
    std::size_t m_nFirstLoud = 0;  // SamplesSinceLoud's: the first loud sample, once found
    std::size_t m_nScanned = 0;
    std::vector<BlockTone> m_tones;  // block by block
};

// The same for a whole recording of samples.
inline Continuity JudgeContinuity(const std::vector<std::int16_t>& samples, double frequency) {
    const CToneMeter meter(frequency);
    std::vector<BlockTone> blocks;
    for (std::size_t start = 0; start + CToneMeter::kBlock <= samples.size();
         start += CToneMeter::kBlock) {
        blocks.push_back(meter.Measure(samples.data() + start));
    }
    return JudgeBlocks(blocks);
}

inline Continuity CSinkListener::Judge() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return JudgeBlocks(m_tones);
}

}  // namespace kestrel::testing
