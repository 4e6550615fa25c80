#pragma once
// The samples the simulated console streams: a loop of I/Q pairs, packed little-endian in the
// stream's width, built from a synthetic scene (tones, AM and FM carriers, noise) or read from a
// raw I/Q file. Scene frequencies are rounded to whole cycles of the loop so that it repeats
// without a seam.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::sim {

struct SceneSignal {
    enum class Kind { kTone, kAm, kFm };
    Kind kind = Kind::kTone;
    double offsetHz = 0;   // from the stream's centre
    double levelDb = -20;  // carrier level in dB relative to full scale: -20 is 20 dB below
    double modulationHz = 1000;
    double depth = 0.5;         // AM: modulation depth 0..1
    double deviationHz = 5000;  // FM: peak deviation
};

struct SceneOptions {
    std::uint32_t sampleRate = 2000000;
    int bytesPerValue = 2;  // 2 or 3
    std::vector<SceneSignal> signals;
    double noiseDb = -70;  // noise per component in dB relative to full scale; below -200: none
    std::size_t loopPairs = std::size_t{1} << 20;
};

class CSampleScene {
  public:
    // Builds the loop from the scene.
    void Synthesise(const SceneOptions& options);
    // Reads a raw interleaved I/Q file in the stream's width. Returns false with a message.
    bool LoadFile(const std::string& path, int bytesPerValue, std::string& error);

    // Copies bytes of the loop, starting at the running byte position, wrapping as needed.
    void Copy(std::uint64_t position, std::uint8_t* out, std::size_t bytes) const;

    std::size_t LoopBytes() const { return m_bytes.size(); }

  private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace kestrel::sim
