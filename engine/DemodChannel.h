#pragma once
// One channel's signal chain: turns units of the wide-band complex stream into the channel's
// audio at 48000 Hz. Stages, in order: frequency shift and decimation to the mode's rate,
// band-pass, demodulator, AGC, resampling to 48000 Hz.
//
// Threads: everything runs on the channel's own thread, except SetOffset, which any thread may
// call at any time (the offset is read once per unit).
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/DemodMode.h"
#include "core/MsgThread.h"
#include "engine/DspTypes.h"

namespace kestrel {

class CChannelChain;

class CDemodChannel {
  public:
    static constexpr int kUnitPairs = 65536;  // pairs per unit; Process takes at most this many
    static constexpr int kAudioRate = 48000;
    // Stream rates below this are refused (no audio, one log line).
    static constexpr int kMinStreamRate = 8000;
    // The most audio samples one Process call can deliver (a unit at the lowest stream rate),
    // with room for the resampler's rounding.
    static constexpr int kMaxAudioPerUnit = kUnitPairs * (kAudioRate / kMinStreamRate) + 4096;

    CDemodChannel();
    ~CDemodChannel();
    CDemodChannel(const CDemodChannel&) = delete;
    CDemodChannel& operator=(const CDemodChannel&) = delete;

    // The tuning offset in Hz: the channel's frequency minus the stream's centre frequency.
    // Any thread; takes effect from the next unit.
    void SetOffset(int offsetHz) noexcept { m_offsetHz.store(offsetHz, std::memory_order_relaxed); }
    int GetOffset() const noexcept { return m_offsetHz.load(std::memory_order_relaxed); }

    // Selects a mode (any number; those outside 0 .. 17 demodulate to silence). Presets the AGC,
    // re-applies the stored filter edges at the new mode rate and sets the audio resampler.
    void SetMode(int mode);
    int GetMode() const noexcept;

    // The filter edges in Hz, lower first. (0, 0) changes nothing; a band the band-pass refuses
    // leaves the previous one in force and is tried again at the next SetMode.
    void SetFilter(int first, int second);

    // Runs count pairs (at most kUnitPairs) taken at streamRate Hz through the chain. Afterwards
    // GetAudio() holds GetAudioCount() new samples at 48000 Hz on the 16-bit scale. A rate of 0
    // produces nothing and changes nothing.
    void Process(const ComplexFloat* block, int count, int streamRate);
    // The same for a unit that lies in consecutive pieces (one that spans two of the blocks it
    // is cut from), without gathering it first: the audio is exactly what the same pairs in one
    // piece give.
    using UnitPiece = std::span<const ComplexFloat>;
    void Process(std::span<const UnitPiece> pieces, int streamRate);

    // The audio of the last Process (null before the first).
    const float* GetAudio() const noexcept;
    int GetAudioCount() const noexcept;

    // Where the chain's log lines go: through the thread it runs on, with the thread's name as
    // their source. Without one (tools, tests) they go straight to the log, source "Demod".
    void SetLogThread(const CMsgThread* thread);

  private:
    std::unique_ptr<CChannelChain> m_pChain;
    std::atomic<int> m_offsetHz{0};
};

}  // namespace kestrel
