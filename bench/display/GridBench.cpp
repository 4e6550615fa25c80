// The channel grid's work on the user-interface thread, without windows or worker threads:
//   SliceAndFeed: one spectrum frame of an 8 MS/s stream (N = 1 048 576) cut into the slices of
//     15 panes of 20 kHz (the panes' own drawing is measured with the panes).
//   ApplySet: a 15-channel set applied to an engine port that takes the orders and does nothing.
//   StepCommand: a tuning step on 100 sets of 100 channels as the user-interface thread spends
//     it: the step, and the copy of the whole list handed to the definitions file's writer
//     thread (longest_us: the slowest command). One at a time, each after the writer has written
//     the one before (clicks); in a burst, while the writer writes (a drag of the filter slider);
//     and in a burst on a slow disk, where each flush of the file takes 200 ms.
//   WriteWholeFile: the writer thread's work for one such list: formatting and writing the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/display/IdleGridPorts.h"
#include "core/Format.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "display/ChannelGridModel.h"
#include "display/ViewCommands.h"
#include "shell/OptionsGridSettings.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kRate = 8000000;
constexpr std::uint32_t kCentre = 7100000;
constexpr std::size_t kBins = 1048576;

// Keeps what each pane is fed, so that nothing is optimised away.
class CSinkPanes : public IGridPanes {
  public:
    void PaneUpdated(int) override {}
    void PaneTuned(int) override {}
    void PaneHeaderChanged(int) override {}
    void PaneSpectrumCleared(int, bool) override {}
    void PaneFed(int, const float* bins, const SpectrumSlice& slice, bool) override {
        checksum += slice.count > 0 ? bins[slice.count - 1] : 0.0F;
    }
    void GridLaidOut(const GridCells&) override {}
    void SetTitleShown(const std::string&) override {}
    void ShowSaveFailure(const std::string&) override {}
    float checksum = 0.0F;
};

// The real file calls, except that a flush to the disk takes 200 ms.
class CSlowDisk final : public IFileOps {
  public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        return m_real.Open(path, flags, mode);
    }
    ssize_t Write(int fd, const char* data, std::size_t size) override {
        return m_real.Write(fd, data, size);
    }
    int Sync(int fd) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return m_real.Sync(fd);
    }
    int Close(int fd) override { return m_real.Close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return m_real.Rename(from, to);
    }
    int Unlink(const std::string& path) override { return m_real.Unlink(path); }

  private:
    IFileOps& m_real = GetSystemFileOps();
};

CChannelDefn Channels(const std::string& title, int count) {
    CChannelDefn set;
    set.m_strTitle = title;
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    const std::uint32_t spacing = 7000000 / static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_bAudio = true;
        channel.m_strSoundcardName = StrFormat("Sink %d", i + 1);
        channel.m_nSoundcardIndex = i + 1;
        channel.m_nFrequency = kCentre - 3500000 + static_cast<std::uint32_t>(i) * spacing;
        channel.m_nBandwidthHz = 20000;
        channel.m_strTitle = StrFormat("Channel %d", i + 1);
        set.AddChannel(channel);
    }
    return set;
}

struct GridFixture {
    explicit GridFixture(int sets, int channels = 15, IFileOps& ops = GetSystemFileOps())
        : writer(path, ops) {
        GetRegistryOptions().SetStore(&store);
        Options::Set(Options::kViewShowConsole, false);
        Options::Set(Options::kViewDecoderRows, 3);
        Options::Set(Options::kViewDecoderColumns, 5);
        for (int i = 0; i < sets; ++i) {
            defns.Add(Channels(StrFormat("Set %d", i), channels));
        }
        model.SetPanes(&panes);
        model.LoadSettings();
        model.SetClientSize(1920, 1080);
        model.SelectChannelSet(ViewCommand::kSetFirst);
    }
    ~GridFixture() {
        writer.Close(std::chrono::hours(1));
        GetRegistryOptions().SetStore(nullptr);
        std::filesystem::remove(path);
    }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;

    CMemorySettingsStore store;
    COptionsGridSettings settings;
    CChannelDefns defns;
    bench::CIdleEngine engine;
    bench::CStreamConsole console{kCentre, kRate};
    CSinkPanes panes;
    std::string path = (std::filesystem::temp_directory_path() /
                        StrFormat("kestrel-grid-bench-%d.xml", static_cast<int>(getpid())))
                           .string();
    CDefnsWriter writer;
    bench::CDroppedCalls ui;
    CChannelGridModel model{engine, console, settings, defns, writer, ui};
};

void SliceAndFeed(benchmark::State& state) {
    GridFixture grid(1);
    std::vector<float> bins(kBins);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        bins[i] = static_cast<float>(i % 251);
    }
    const SpectrumFrameView frame{kCentre, kRate, kBins, bins.data(), bins.size()};
    for (auto _ : state) {
        grid.model.OnSpectrum(frame);
    }
    benchmark::DoNotOptimize(grid.panes.checksum);
    state.counters["panes"] = grid.model.VisiblePanes();
}
BENCHMARK(SliceAndFeed)->Unit(benchmark::kMicrosecond);

void ApplySet(benchmark::State& state) {
    GridFixture grid(1);
    for (auto _ : state) {
        grid.model.ApplyChannelSet();
    }
}
BENCHMARK(ApplySet)->Unit(benchmark::kMicrosecond);

// Tuning steps up and down again, each timed alone: the user-interface thread's time.
void StepCommands(benchmark::State& state, GridFixture& grid, bool burst) {
    grid.model.SelectPane(3);
    const int up = kStepButtons[0].id;    // 1 Hz up
    const int down = kStepButtons[6].id;  // 1 Hz down
    int step = up;
    double longest = 0.0;
    for (auto _ : state) {
        if (!burst) {
            grid.writer.WaitIdle();
        }
        const auto start = std::chrono::steady_clock::now();
        grid.model.ExecuteCommand(step);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        step = step == up ? down : up;
    }
    state.counters["longest_us"] = longest * 1e6;
}

void StepCommand(benchmark::State& state) {
    GridFixture grid(100, 100);
    StepCommands(state, grid, false);
}
BENCHMARK(StepCommand)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);

void StepCommandBurst(benchmark::State& state) {
    GridFixture grid(100, 100);
    StepCommands(state, grid, true);
}
BENCHMARK(StepCommandBurst)->Unit(benchmark::kMicrosecond)->UseManualTime();

void StepCommandSlowDisk(benchmark::State& state) {
    CSlowDisk disk;
    GridFixture grid(100, 100, disk);
    StepCommands(state, grid, true);
}
BENCHMARK(StepCommandSlowDisk)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

void WriteWholeFile(benchmark::State& state) {
    GridFixture grid(100, 100);
    for (auto _ : state) {
        if (!grid.defns.SaveFile(grid.path).Ok()) {
            state.SkipWithError("the file could not be written");
        }
    }
}
BENCHMARK(WriteWholeFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
