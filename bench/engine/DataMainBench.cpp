// Data Main turning a stream into spectrum frames and handing it to 15 channels, on its own
// thread. Reported: the process CPU time per second of stream ("core share": 0.5 is half of one
// core), and the frames made per second of stream. Beside it, the floor: the bare transforms a
// second of the stream needs, FFTW's measured plan run on its own.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "core/AppState.h"
#include "engine/DataMainThread.h"
#include "engine/FftWisdom.h"
#include "engine/FftwPlanner.h"

namespace kestrel {
namespace {

class CCountingWindow : public IMessageWindow {
  public:
    bool PostMessage(WindowMessage /*message*/) override {
        ++frames;
        return true;  // the frame is freed here, as the last receiver would
    }
    std::atomic<std::uint64_t> frames{0};
};

class CCountingReceiver : public ISampleReceiver {
  public:
    void PostSamples(SharedSampleBlock, std::uint32_t, HandOver) override { ++blocks; }
    std::atomic<std::uint64_t> blocks{0};
};

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The measured plans of this process, made in a folder of their own (the user's is left alone).
CFftWisdom& BenchWisdom() {
    static CFftWisdom wisdom;
    static const bool opened = [] {
        char folder[] = "/tmp/kestrel-bench-wisdom-XXXXXX";
        if (::mkdtemp(folder) != nullptr) {
            wisdom.SetHelper(KESTREL_FFT_WISDOM_HELPER);
            wisdom.Open(folder);
        }
        return true;
    }();
    (void)opened;
    return wisdom;
}

// Plans made from here on are estimated ones, as before any wisdom was measured.
void ForgetWisdom() {
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    fftwf_forget_wisdom();
}

// The floor of a spectrum of n points: fftwf_execute of FFTW's measured plan (FFTW_MEASURE,
// which takes the wisdom once there is some) of the in-place forward transform, nothing else.
class CFloorTransform {
  public:
    explicit CFloorTransform(int n) : m_data(fftwf_alloc_complex(static_cast<std::size_t>(n))) {
        BenchWisdom().Request(n);
        BenchWisdom().WaitUntilIdle(std::chrono::minutes(5));
        {
            const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
            m_plan = fftwf_plan_dft_1d(n, m_data, m_data, FFTW_FORWARD, FFTW_MEASURE);
        }
        std::mt19937 random(2);  // NOLINT(cert-msc51-cpp): every run measures the same input
        std::normal_distribution<float> noise(0, 2000);
        for (int i = 0; i < n; ++i) {
            m_data[i][0] = noise(random);
            m_data[i][1] = noise(random);
        }
    }
    ~CFloorTransform() {
        {
            const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
            fftwf_destroy_plan(m_plan);
        }
        fftwf_free(m_data);
    }
    CFloorTransform(const CFloorTransform&) = delete;
    CFloorTransform& operator=(const CFloorTransform&) = delete;

    void Run(int times) {
        for (int i = 0; i < times; ++i) {
            fftwf_execute(m_plan);
        }
    }

  private:
    fftwf_complex* m_data;
    fftwf_plan m_plan = nullptr;
};

// state.range(0): stream rate; range(1): FFT size; range(2): frames per second; range(3):
// active channels; range(4): 1 for measured plans (the wisdom made first), 0 for estimated ones.
// Each second of stream is followed by the floor's transforms for it, timed alike, so that both
// see the same machine: "floor_ms" is their time, "times_floor" Data Main's time over it.
void BM_DataMain(benchmark::State& state) {
    const auto rate = static_cast<std::size_t>(state.range(0));
    const auto n = static_cast<int>(state.range(1));
    const auto framesPerSecond = static_cast<int>(state.range(2));
    const auto channels = static_cast<int>(state.range(3));
    const bool measured = state.range(4) != 0;
    constexpr std::size_t kBlockPairs = 16000;  // a 64000-byte staging block of the listener

    CFloorTransform floor(n);
    if (!measured) {
        ForgetWisdom();
    }

    CCountingWindow window;
    SetMainWindow(&window);
    std::vector<CCountingReceiver> receivers(CDataMainThread::kChannelCount);
    CDataMainThread dataMain;
    if (measured) {
        dataMain.SetFftWisdom(&BenchWisdom());
    }
    for (int i = 0; i < CDataMainThread::kChannelCount; ++i) {
        dataMain.SetChannelReceiver(i, &receivers[static_cast<std::size_t>(i)]);
        dataMain.SetChannelActive(i, i < channels);
    }
    dataMain.SetDemodulation(channels > 0);
    dataMain.SampleRateWord().store(static_cast<std::uint32_t>(rate));
    const int step = static_cast<int>(rate) / framesPerSecond;
    dataMain.PostFftSize(n, std::max(0, n - step));
    dataMain.Start();

    std::vector<std::uint8_t> pattern(kBlockPairs * 4);
    std::mt19937 random(1);  // NOLINT(cert-msc51-cpp): every run measures the same input
    std::normal_distribution<float> noise(0, 2000);
    for (std::size_t i = 0; i < pattern.size(); i += 2) {
        const auto value = static_cast<std::int16_t>(noise(random));
        std::memcpy(pattern.data() + i, &value, 2);
    }
    const auto makeSecond = [&] {
        std::vector<std::unique_ptr<RawSampleBlock>> blocks;
        for (std::size_t pairs = 0; pairs < rate; pairs += kBlockPairs) {
            auto block = RawSampleBlock::Allocate(pattern.size());
            std::memcpy(block->Data(), pattern.data(), pattern.size());
            blocks.push_back(std::move(block));
        }
        return blocks;
    };
    const auto post = [&](std::vector<std::unique_ptr<RawSampleBlock>> blocks) {
        for (auto& block : blocks) {
            dataMain.PostSamples(std::move(block), kBlockPairs * 4, 2);
        }
        dataMain.WaitQueueEmpty(0);
    };
    post(makeSecond());  // the first frame's fill and the plan's first run

    std::uint64_t frames = 0;
    std::uint64_t seconds = 0;
    double dataMainSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        auto blocks = makeSecond();
        const std::uint64_t framesBefore = window.frames;
        const double start = ProcessCpuSeconds();
        post(std::move(blocks));
        const double spent = ProcessCpuSeconds() - start;
        state.SetIterationTime(spent);
        dataMainSeconds += spent;
        frames += window.frames - framesBefore;
        ++seconds;
        const double floorStart = ProcessCpuSeconds();
        floor.Run(static_cast<int>(window.frames - framesBefore));
        floorSeconds += ProcessCpuSeconds() - floorStart;
    }
    dataMain.Stop();
    SetMainWindow(nullptr);
    state.counters["floor_ms"] = 1000.0 * floorSeconds / static_cast<double>(seconds);
    state.counters["times_floor"] = dataMainSeconds / floorSeconds;
    state.counters["frames_per_stream_second"] =
        static_cast<double>(frames) / static_cast<double>(seconds);
    state.counters["blocks_per_channel_per_second"] =
        channels > 0 ? static_cast<double>(receivers[0].blocks) / static_cast<double>(seconds + 1)
                     : 0.0;
}

// The main frame's "Fast" setting with Enhanced on at 8 MS/s: 2^20 points, 30 frames a second,
// fanned out to 15 channels; then the same without channels, at the "Medium" speed (10 frames a
// second), and a 2 MS/s stream; with estimated plans and with measured ones.
BENCHMARK(BM_DataMain)
    ->Args({8000000, 1 << 20, 30, 15, 0})
    ->Args({8000000, 1 << 20, 30, 15, 1})
    ->Args({8000000, 1 << 20, 30, 0, 1})
    ->Args({8000000, 1 << 20, 10, 15, 1})  // "Medium", as bench_road runs it
    ->Args({2000000, 1 << 18, 30, 15, 0})
    ->Args({2000000, 1 << 18, 30, 15, 1})
    ->ArgNames({"rate", "fft", "fps", "channels", "measured"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
