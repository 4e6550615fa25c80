#pragma once
// Helpers for tests against the private PulseAudio server of scripts/with-test-services.sh:
// reading back what a sink played from its monitor, and measuring a tone in it.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/SoundcardList.h"
#include "engine/SoundcardOutput.h"
#include "platform/PulseAudio.h"

namespace kestrel::testing {

// A sound server stream sized as the program sizes a channel's.
inline std::unique_ptr<CPulseOutput> NewPulseOutput() {
    return std::make_unique<CPulseOutput>(
        "Kestrel test channel", CSoundcardOutput::kBufferCount * CSoundcardOutput::kBufferBytes,
        CSoundcardOutput::kBufferBytes, &ResolveSoundcard);
}

inline bool HaveTestSoundServer() {
    const char* flag = std::getenv("KESTREL_TEST_PULSE");
    return flag != nullptr && std::strcmp(flag, "1") == 0;
}

#define KESTREL_REQUIRE_SOUND_SERVER()                                                      \
    if (!::kestrel::testing::HaveTestSoundServer()) {                                       \
        GTEST_SKIP() << "no private sound server: run under scripts/with-test-services.sh"; \
    }

// Runs a shell command and returns what it wrote, without the trailing line break.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

// The server's number for the sink it calls sinkName now, if there is one.
inline std::optional<std::uint32_t> SinkNumber(const std::string& sinkName) {
    PulseDeviceList devices;
    std::string detail;
    ListPulseDevices(devices, detail);
    for (const PulseDevice& sink : devices.sinks) {
        if (sink.name == sinkName) {
            return sink.index;
        }
    }
    return std::nullopt;
}

// A null sink of the private server loaded for one test (pactl, as a user adds a device) and
// unloaded after it. The description must be one word.
class CTestSink {
  public:
    CTestSink(std::string name, std::string description)
        : m_strName(std::move(name)), m_strDescription(std::move(description)) {
        Load();
    }
    ~CTestSink() { Unload(); }
    CTestSink(const CTestSink&) = delete;
    CTestSink& operator=(const CTestSink&) = delete;

    // Gone and back, as a card pulled out and put in again: the server numbers it anew.
    void Unload() {
        if (!m_strModule.empty()) {
            RunCommand("pactl unload-module " + m_strModule + " 2>/dev/null");
            m_strModule.clear();
        }
    }
    void Load() {
        m_strModule = RunCommand("pactl load-module module-null-sink sink_name=" + m_strName +
                                 " rate=48000 channels=1 sink_properties=device.description=" +
                                 m_strDescription + " 2>/dev/null");
    }

    bool IsLoaded() const { return !m_strModule.empty(); }
    const std::string& Name() const { return m_strName; }
    const std::string& Description() const { return m_strDescription; }
    // The server's number for it now.
    std::uint32_t Index() const { return SinkNumber(m_strName).value_or(PA_INVALID_INDEX); }

  private:
    const std::string m_strName;
    const std::string m_strDescription;
    std::string m_strModule;
};

// Records a sink's monitor at 48000 Hz mono from the moment it is made.
class CMonitorRecorder {
  public:
    explicit CMonitorRecorder(const std::string& sinkName) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = 4800 * 2;
        int error = 0;
        m_pStream = pa_simple_new(nullptr, "kestrel-test", PA_STREAM_RECORD,
                                  (sinkName + ".monitor").c_str(), "monitor", &spec, nullptr, &attr,
                                  &error);
        if (m_pStream == nullptr) {
            m_strError = pa_strerror(error);
        }
    }
    ~CMonitorRecorder() {
        if (m_pStream != nullptr) {
            pa_simple_free(m_pStream);
        }
    }
    CMonitorRecorder(const CMonitorRecorder&) = delete;
    CMonitorRecorder& operator=(const CMonitorRecorder&) = delete;

    bool IsOpen() const { return m_pStream != nullptr; }
    const std::string& Error() const { return m_strError; }

    // Reads the next samples; blocks for their duration.
    std::vector<std::int16_t> Read(double seconds) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 48000));
        int error = 0;
        if (m_pStream == nullptr ||
            pa_simple_read(m_pStream, samples.data(), samples.size() * 2, &error) < 0) {
            m_strError = pa_strerror(error);
            samples.clear();
        }
        return samples;
    }

    // Reads until a sound has come and gone (half a second of quiet after it), or until
    // maxSeconds have been read. An idle null sink holds back up to about two seconds of what is
    // played, so when the sound arrives is not predictable.
    std::vector<std::int16_t> ReadSound(double maxSeconds, int threshold = 500) {
        std::vector<std::int16_t> all;
        bool heard = false;
        std::size_t quiet = 0;
        while (all.size() < static_cast<std::size_t>(maxSeconds * 48000)) {
            const std::vector<std::int16_t> chunk = Read(0.1);
            if (chunk.empty()) {
                break;
            }
            const bool loud = std::any_of(chunk.begin(), chunk.end(), [threshold](std::int16_t v) {
                return v > threshold || v < -threshold;
            });
            heard = heard || loud;
            quiet = loud ? 0 : quiet + chunk.size();
            all.insert(all.end(), chunk.begin(), chunk.end());
            if (heard && quiet >= 24000) {
                break;
            }
        }
        return all;
    }

  private:
    pa_simple* m_pStream = nullptr;
    std::string m_strError;
};

struct ToneMeasure {
    double frequency = 0;  // Hz, from the zero crossings
    double amplitude = 0;  // peak, from the RMS
    double seconds = 0;    // how long the sound lasted
};

// Measures the sound in a recording: where it is above a threshold, its frequency and level over
// the middle half of that stretch.
inline ToneMeasure MeasureTone(const std::vector<std::int16_t>& samples, int threshold = 500) {
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] > threshold || samples[i] < -threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    ToneMeasure result;
    if (first >= last) {
        return result;
    }
    result.seconds = static_cast<double>(last - first) / 48000.0;
    const std::size_t begin = first + (last - first) / 4;
    const std::size_t end = last - (last - first) / 4;
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    double energy = 0;
    for (std::size_t i = begin; i < end; ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) {
                firstCrossing = i;
            }
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings > 1) {
        result.frequency =
            (crossings - 1) * 48000.0 / static_cast<double>(lastCrossing - firstCrossing);
    }
    result.amplitude = std::sqrt(energy / static_cast<double>(end - begin)) * std::sqrt(2.0);
    return result;
}

}  // namespace kestrel::testing
