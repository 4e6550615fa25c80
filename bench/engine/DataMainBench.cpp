// Data Main turning a stream into spectrum frames and handing it to 15 channels, on its own
// thread. Reported: the process CPU time per second of stream ("core share": 0.5 is half of one
// core), and the frames made per second of stream.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "core/AppState.h"
#include "engine/DataMainThread.h"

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
    void PostSamples(SharedSampleBlock, std::uint32_t) override { ++blocks; }
    std::atomic<std::uint64_t> blocks{0};
};

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// state.range(0): stream rate; range(1): FFT size; range(2): frames per second; range(3):
// active channels.
void BM_DataMain(benchmark::State& state) {
    const auto rate = static_cast<std::size_t>(state.range(0));
    const auto n = static_cast<int>(state.range(1));
    const auto framesPerSecond = static_cast<int>(state.range(2));
    const auto channels = static_cast<int>(state.range(3));
    constexpr std::size_t kBlockPairs = 16000;  // a 64000-byte staging block of the listener

    CCountingWindow window;
    SetMainWindow(&window);
    std::vector<CCountingReceiver> receivers(CDataMainThread::kChannelCount);
    CDataMainThread dataMain;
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
    for (auto _ : state) {
        auto blocks = makeSecond();
        const std::uint64_t framesBefore = window.frames;
        const double start = ProcessCpuSeconds();
        post(std::move(blocks));
        state.SetIterationTime(ProcessCpuSeconds() - start);
        frames += window.frames - framesBefore;
        ++seconds;
    }
    dataMain.Stop();
    SetMainWindow(nullptr);
    state.counters["frames_per_stream_second"] =
        static_cast<double>(frames) / static_cast<double>(seconds);
    state.counters["blocks_per_channel_per_second"] =
        channels > 0 ? static_cast<double>(receivers[0].blocks) / static_cast<double>(seconds + 1)
                     : 0.0;
}

// The main frame's "Fast" setting with Enhanced on at 8 MS/s: 2^20 points, 30 frames a second,
// fanned out to 15 channels; then the same without channels, and a 2 MS/s stream.
BENCHMARK(BM_DataMain)
    ->Args({8000000, 1 << 20, 30, 15})
    ->Args({8000000, 1 << 20, 30, 0})
    ->Args({2000000, 1 << 18, 30, 15})
    ->ArgNames({"rate", "fft", "fps", "channels"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
