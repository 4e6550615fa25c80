// The channel grid's work on the user-interface thread, without windows or worker threads:
//   SliceAndFeed: one spectrum frame of an 8 MS/s stream (N = 1 048 576) cut into the slices of
//     15 panes of 20 kHz (the panes' own drawing is measured with the panes).
//   ApplySet: a 15-channel set applied to an engine port that takes the orders and does nothing.
//   StepAndSave: a tuning step, which writes the whole definitions file (100 sets of 15 channels).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/display/IdleGridPorts.h"
#include "core/Format.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "display/ChannelGridModel.h"
#include "display/ViewCommands.h"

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

CChannelDefn FifteenChannels(const std::string& title) {
    CChannelDefn set;
    set.m_strTitle = title;
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    for (int i = 0; i < 15; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_bAudio = true;
        channel.m_strSoundcardName = StrFormat("Sink %d", i + 1);
        channel.m_nSoundcardIndex = i + 1;
        channel.m_nFrequency = kCentre - 3500000 + static_cast<std::uint32_t>(i) * 500000;
        channel.m_nBandwidthHz = 20000;
        channel.m_strTitle = StrFormat("Channel %d", i + 1);
        set.AddChannel(channel);
    }
    return set;
}

struct GridFixture {
    explicit GridFixture(int sets) {
        GetRegistryOptions().SetStore(&store);
        GetRegistryOptions().WriteBool(Options::kViewShowConsole.name, false);
        GetRegistryOptions().WriteInt(Options::kViewDecoderRows.name, 3);
        GetRegistryOptions().WriteInt(Options::kViewDecoderColumns.name, 5);
        for (int i = 0; i < sets; ++i) {
            defns.Add(FifteenChannels(StrFormat("Set %d", i)));
        }
        model.SetPanes(&panes);
        model.LoadSettings();
        model.SetClientSize(1920, 1080);
        model.SelectChannelSet(ViewCommand::kSetFirst);
    }
    ~GridFixture() {
        GetRegistryOptions().SetStore(nullptr);
        std::filesystem::remove(path);
    }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;

    CMemorySettingsStore store;
    CChannelDefns defns;
    bench::CIdleEngine engine;
    bench::CStreamConsole console{kCentre, kRate};
    CSinkPanes panes;
    std::string path = (std::filesystem::temp_directory_path() /
                        StrFormat("kestrel-grid-bench-%d.xml", static_cast<int>(getpid())))
                           .string();
    CChannelGridModel model{engine, console, defns, path};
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

void StepAndSave(benchmark::State& state) {
    GridFixture grid(100);
    grid.model.SelectPane(3);
    const int up = kStepButtons[0].id;    // 1 Hz up
    const int down = kStepButtons[6].id;  // 1 Hz down
    int step = up;
    for (auto _ : state) {
        grid.model.ExecuteCommand(step);
        step = step == up ? down : up;  // up and down again
    }
}
BENCHMARK(StepAndSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
