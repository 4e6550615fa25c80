// Pairs per second through one channel's whole chain (shift, decimation, band-pass,
// demodulation, AGC, resampling to 48000 Hz), and through its first stage alone.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "core/DemodMode.h"
#include "engine/Decimator.h"
#include "engine/DemodChannel.h"
#include "engine/SincTable.h"

namespace {

using kestrel::CDemodChannel;
using kestrel::ComplexFloat;

constexpr int kUnit = CDemodChannel::kUnitPairs;
constexpr int kUnits = 8;  // distinct input units, so that the input is not all in cache

// A few tones in noise, on the 16-bit scale.
std::vector<ComplexFloat> MakeInput(int rate) {
    std::vector<ComplexFloat> input(static_cast<std::size_t>(kUnit) * kUnits);
    std::mt19937 random(1);  // NOLINT(cert-msc51-cpp): every run measures the same input
    std::normal_distribution<float> noise(0.0F, 100.0F);
    for (std::size_t i = 0; i < input.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const std::complex<double> tone =
            3000.0 * std::polar(1.0, 2.0 * std::numbers::pi * 0.123 * rate * t) +
            1000.0 * std::polar(1.0, -2.0 * std::numbers::pi * 0.31 * rate * t);
        input[i] = ComplexFloat(static_cast<float>(tone.real()) + noise(random),
                                static_cast<float>(tone.imag()) + noise(random));
    }
    return input;
}

// args: stream rate, mode
void BM_Chain(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const auto mode = static_cast<int>(state.range(1));
    const std::vector<ComplexFloat> input = MakeInput(rate);
    CDemodChannel channel;
    channel.SetMode(mode);
    channel.SetFilter(300, 2700);
    channel.SetOffset(static_cast<int>(0.123 * rate) + 1000);
    std::size_t unit = 0;
    for (auto _ : state) {
        channel.Process(input.data() + unit * kUnit, kUnit, rate);
        benchmark::DoNotOptimize(channel.GetAudio()[0]);
        unit = (unit + 1) % kUnits;
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kUnit,
                                                   benchmark::Counter::kIsRate);
    state.SetLabel(std::string(kestrel::ModeName(mode)));
}

BENCHMARK(BM_Chain)
    ->ArgNames({"rate", "mode"})
    ->Args({2000000, kestrel::DemodMode::kSam})
    ->Args({8000000, kestrel::DemodMode::kUsb})
    ->Args({192000, kestrel::DemodMode::kSam})
    ->Args({96000, kestrel::DemodMode::kWfm})
    ->Args({20000000, kestrel::DemodMode::kUsb})
    ->Args({48000, kestrel::DemodMode::kUsb})
    ->Args({192000, kestrel::DemodMode::kBfm})
    ->Unit(benchmark::kMicrosecond);

// The decimator alone (mixer, half-band chain, low-pass, fractional resampler).
void BM_Decimator(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const auto modeRate = static_cast<int>(state.range(1));
    const std::vector<ComplexFloat> input = MakeInput(rate);
    kestrel::CDecimator decimator;
    std::vector<ComplexFloat> output(kestrel::CDecimator::kMaxInput);
    std::size_t unit = 0;
    for (auto _ : state) {
        const ComplexFloat* block = input.data() + unit * kUnit;
        for (int done = 0; done < kUnit; done += kestrel::CDecimator::kMaxInput) {
            benchmark::DoNotOptimize(decimator.Process(block + done, kestrel::CDecimator::kMaxInput,
                                                       123456 % (rate / 2), false, rate, modeRate,
                                                       output.data()));
        }
        unit = (unit + 1) % kUnits;
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kUnit,
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Decimator)
    ->ArgNames({"rate", "modeRate"})
    ->Args({2000000, 16000})
    ->Args({8000000, 8000})
    ->Unit(benchmark::kMicrosecond);

// Heap bytes one more channel takes once it has run (the shared table is built beforehand and
// counted on its own).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and mapped large ones
}

void BM_ChannelMemory(benchmark::State& state) {
    const std::vector<ComplexFloat> input = MakeInput(2000000);
    const std::size_t before = HeapInUse();
    kestrel::CSincTable::Get();
    const std::size_t table = HeapInUse() - before;
    std::size_t channel = 0;
    for (auto _ : state) {
        const std::size_t start = HeapInUse();
        {
            CDemodChannel demod;
            demod.SetFilter(300, 2700);
            demod.Process(input.data(), kUnit, 2000000);
            channel = HeapInUse() - start;
        }
    }
    state.counters["channel bytes"] = static_cast<double>(channel);
    state.counters["shared table bytes"] = static_cast<double>(table);
}

BENCHMARK(BM_ChannelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
