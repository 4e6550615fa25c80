/*
 * Fills one byte buffer with a loop of packed I/Q pairs, either by summing synthetic signals and
 * noise or by reading a raw file, and hands out stretches of it on demand. Synthesise and a
 * successful LoadFile each replace the buffer, so the last to run decides what is played. Copy
 * keeps no position of its own: the caller passes a running byte count, which is reduced modulo
 * the buffer's size, so the buffer must have been filled first.
 */
#include "tools/console-sim/SampleScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>

namespace kestrel::sim {
namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// Writes the low width bytes, least significant first. Shifting the unsigned copy keeps the two's
// complement pattern: -2 in 2 bytes gives FE FF.
void Pack(std::int32_t value, int width, std::uint8_t* out) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

}  // namespace

void CSampleScene::Synthesise(const SceneOptions& options) {
    const std::size_t n = std::max<std::size_t>(options.loopPairs, 2);
    const double fullScale = options.bytesPerValue == 3 ? 8388607.0 : 32767.0;
    const double rate = options.sampleRate;
    std::vector<double> re(n, 0.0);
    std::vector<double> im(n, 0.0);
    // Whole cycles per loop, so that the loop has no seam.
    auto cycles = [&](double hz) { return std::round(hz * static_cast<double>(n) / rate); };
    const double step = 2.0 * std::numbers::pi / static_cast<double>(n);

    for (const SceneSignal& signal : options.signals) {
        const double amplitude = fullScale * std::pow(10.0, signal.levelDb / 20.0);
        // With 1048576 pairs at 2000000 Hz, an offset of 100000 Hz is 52428.8 cycles, rounded to
        // 52429, or about 100000.4 Hz.
        const double carrier = cycles(signal.offsetHz);
        const double modulation = cycles(signal.modulationHz);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * step;
            double phase = carrier * t;
            double envelope = amplitude;
            if (signal.kind == SceneSignal::Kind::kAm) {
                envelope *= 1.0 + signal.depth * std::cos(modulation * t);
                // Holds the envelope's peak at amplitude: depth 0.5 swings it between a third of
                // amplitude and all of it.
                envelope /= 1.0 + signal.depth;
            } else if (signal.kind == SceneSignal::Kind::kFm && modulation > 0) {
                // Peak deviation over the modulation frequency actually used after rounding. A
                // modulation rounded to 0 cycles would divide by zero, hence the test above.
                const double index =
                    signal.deviationHz / (modulation * rate / static_cast<double>(n));
                phase += index * std::sin(modulation * t);
            }
            re[i] += envelope * std::cos(phase);
            im[i] += envelope * std::sin(phase);
        }
    }
    if (options.noiseDb > -200) {
        std::mt19937 generator(12345);  // NOLINT(cert-msc51-cpp): the same scene every run
        std::normal_distribution<double> noise(0.0,
                                               fullScale * std::pow(10.0, options.noiseDb / 20.0));
        for (std::size_t i = 0; i < n; ++i) {
            re[i] += noise(generator);
            im[i] += noise(generator);
        }
    }

    const int width = options.bytesPerValue;
    m_bytes.assign(n * 2 * static_cast<std::size_t>(width), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto clip = [&](double v) {
            // Summed signals can pass full scale; clamping first keeps the value within the width
            // Pack writes.
            return static_cast<std::int32_t>(std::lround(std::clamp(v, -fullScale, fullScale)));
        };
        Pack(clip(re[i]), width, &m_bytes[(2 * i) * width]);
        Pack(clip(im[i]), width, &m_bytes[(2 * i + 1) * width]);
    }
}

bool CSampleScene::LoadFile(const std::string& path, int bytesPerValue, std::string& error) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const auto size = static_cast<std::uint64_t>(file.tellg());
    const std::uint64_t pair = 2 * static_cast<std::uint64_t>(bytesPerValue);
    // A failed tellg gives -1, which as an unsigned number exceeds the limit and is refused here
    // too.
    if (size < pair || size > kMaxFileBytes) {
        error = path + ": a raw I/Q file needs at least one pair and at most 1 GB";
        return false;
    }
    m_bytes.resize(static_cast<std::size_t>(size / pair * pair));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(m_bytes.data()),
                   static_cast<std::streamsize>(m_bytes.size()))) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

void CSampleScene::Copy(std::uint64_t position, std::uint8_t* out, std::size_t bytes) const {
    const std::size_t loop = m_bytes.size();
    std::size_t at = static_cast<std::size_t>(position % loop);
    // In a loop of 8 bytes, 5 bytes from position 6 come as 2 from the end and 3 from the start.
    while (bytes > 0) {
        const std::size_t chunk = std::min(bytes, loop - at);
        std::memcpy(out, m_bytes.data() + at, chunk);
        out += chunk;
        bytes -= chunk;
        at = 0;
    }
}

}  // namespace kestrel::sim
