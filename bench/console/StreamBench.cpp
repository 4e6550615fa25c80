// The UDP listener with Data Main's hand-over, fed by the console simulator on loopback with a
// 10 MS/s 24-bit stream: datagrams per second, sequence gaps and CPU use. Each run streams for
// KESTREL_BENCH_SECONDS (default 30) seconds.
//   Arg 0: the blocks go to a stand-in that converts them to complex floats and counts them.
//   Arg 1: the blocks go to the real Data Main, making a 262144-point spectrum.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/UdpListener.h"
#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "engine/DataMainThread.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kRate = 10000000;

// Taking a clock id lets the benchmark thread read the CPU time of the listener's thread, not just
// its own.
double ThreadSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// User and system time summed over all threads of the process, so the result can grow faster than
// wall time.
double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Counts sequence gaps; drops everything else.
class CCountingWindow : public IMessageWindow {
  public:
    bool PostMessage(WindowMessage message) override {
        if (message.id == RegMsgZUZ::nMsgSyncLost) {
            ++gaps;
        }
        return true;
    }
    // Atomic because the benchmark thread reads it while other threads may be posting.
    std::atomic<std::uint64_t> gaps{0};
};

// The listener, noting its own thread's CPU clock.
class CTimedListener : public CUdpListener {
  public:
    // Set after the clock id is stored, so that only the first message looks it up.
    std::atomic<bool> haveClock{false};
    clockid_t clock{};

  protected:
    // The clock is taken here because this runs on the listener's own thread, where pthread_self()
    // names the thread to be measured.
    void Process(CThreadMsg& item) override {
        if (!haveClock.load()) {
            pthread_getcpuclockid(pthread_self(), &clock);
            haveClock = true;
        }
        CUdpListener::Process(item);
    }
};

// Stands in for Data Main's receiving side: converts the 24-bit values and counts bytes.
class CConvertingSink : public CMsgThread {
  public:
    CConvertingSink() : CMsgThread("Data Main") {}
    // Stops the thread while this class's members and its Process() still exist; the base
    // destructor would run too late for that.
    ~CConvertingSink() override { Stop(); }
    CConvertingSink(const CConvertingSink&) = delete;
    CConvertingSink& operator=(const CConvertingSink&) = delete;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint32_t> sampleRate{0};
    float checksum = 0;

  protected:
    void Process(CThreadMsg& item) override {
        auto block = TakePayload<RawSampleBlock>(item.payload);
        // Only blocks marked 3 are counted, as the loop below reads three bytes per value.
        if (block == nullptr || item.p2 != 3) {
            return;
        }
        const std::uint8_t* p = block->Data();
        float sum = 0;
        // One or two bytes left over at the end are not converted, though the byte count below
        // includes them.
        for (std::size_t i = 0; i + 3 <= block->Size(); i += 3) {
            // The three little-endian bytes go into the top of a 32-bit word, and the arithmetic
            // shift back by 8 extends the sign: FF FF FF becomes 0xFFFFFF00 and then -1; 00 00 80
            // becomes -8388608, which scales to -32768.
            const std::int32_t v =
                static_cast<std::int32_t>((p[i] << 8) | (p[i + 1] << 16) | (p[i + 2] << 24)) >> 8;
            sum += static_cast<float>(v) * (1.0F / 256.0F);
        }
        checksum += sum;
        bytes += block->Size();
    }
};

// Text without a leading number, zero and negative values all fall back to 30; "2.5" gives 2.
int Seconds() {
    const char* text = std::getenv("KESTREL_BENCH_SECONDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 30;
    return value > 0 ? static_cast<int>(value) : 30;
}

void BM_Listener10MSs24Bit(benchmark::State& state) {
    const bool realDataMain = state.range(0) == 1;
    CCountingWindow window;
    SetMainWindow(&window);
    CConvertingSink sink;
    CDataMainThread dataMain;
    // Both consumers are constructed, but only the chosen one is started and given to the
    // listener.
    CMsgThread& consumer = realDataMain ? static_cast<CMsgThread&>(dataMain) : sink;
    consumer.SetName("Data Main");
    consumer.Start();
    if (realDataMain) {
        dataMain.PostFftSize(262144, 0);
    }
    CTimedListener listener;
    listener.SetName("UDP Listener");
    listener.SetDataMain(&consumer, realDataMain ? &dataMain.SampleRateWord() : &sink.sampleRate);
    listener.SetConsoleAddress(htonl(INADDR_LOOPBACK));
    listener.Start();
    listener.StartListening(0);
    // The port must be known before the Start command below can name it to the simulator.
    while (!g_bUdpListening.load() || listener.BoundPort() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = kRate;
    options.scene.bytesPerValue = 3;
    options.scene.signals.push_back({sim::SceneSignal::Kind::kFm, 1000000, -20, 1000, 0, 75000});
    sim::CConsoleSimulator simulator(options);
    std::string error;
    if (!simulator.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int control = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(simulator.Port()));
    if (::connect(control, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        state.SkipWithError("cannot connect to the console simulator");  // the loop then runs not
    }

    for (auto _ : state) {
        const std::string start = sim::CConsoleSimulator::Frame(sim::CConsoleSimulator::CommandText(
            "Start", {{"UDPPort", std::to_string(listener.BoundPort())}, {"Password", ""}}));
        ::send(control, start.data(), start.size(), MSG_NOSIGNAL);
        // Measure after the first second, once everything runs.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Counters are read before and after the timed sleep and subtracted, which keeps start-up
        // work out of the figures.
        const double listenerStart = ThreadSeconds(listener.clock);
        const double processStart = ProcessSeconds();
        const std::uint64_t sentStart = simulator.DatagramsSent();
        const std::uint64_t bytesStart = sink.bytes.load();
        const std::uint64_t gapsStart = window.gaps.load();
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(Seconds()));
        // The measured time is the divisor, since a sleep may last longer than asked.
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const std::uint64_t sent = simulator.DatagramsSent() - sentStart;
        state.counters["datagrams_sent_per_s"] = static_cast<double>(sent) / wall;
        // With the real Data Main the sink gets no blocks, so its byte count would say nothing.
        if (!realDataMain) {
            // Datagrams are derived from bytes at 4074 each: 40,740,000 bytes in 10 s give 1000
            // per second.
            state.counters["datagrams_received_per_s"] =
                static_cast<double>(sink.bytes.load() - bytesStart) / 4074.0 / wall;
        }
        state.counters["sequence_gaps"] = static_cast<double>(window.gaps.load() - gapsStart);
        state.counters["listener_cpu_percent"] =
            100.0 * (ThreadSeconds(listener.clock) - listenerStart) / wall;
        // 100 percent is one core fully used, so several busy threads can exceed it.
        state.counters["process_cpu_percent"] = 100.0 * (ProcessSeconds() - processStart) / wall;
        state.counters["seconds"] = wall;
    }
    ::close(control);
    // Shutdown follows the data: the source first, then the listener once its queue has had time
    // to drain, then the consumer it posts to. The main window is cleared last, before the local
    // object it points to goes away.
    simulator.Stop();
    listener.StopListening();
    listener.WaitQueueEmpty(5000);
    listener.Stop();
    consumer.Stop();
    SetMainWindow(nullptr);
    // Using the sum keeps the compiler from dropping the conversion work.
    benchmark::DoNotOptimize(sink.checksum);
}
// One iteration is enough because the body sets its own duration. Real time is reported since this
// thread mostly sleeps and its CPU time would be near zero.
BENCHMARK(BM_Listener10MSs24Bit)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
