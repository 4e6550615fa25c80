#pragma once
// A bound on the spectrum frames that Data Main has posted and nobody has freed yet. A user
// interface that stalls must not make the frames pile up: at 30 frames a second of 4 M values,
// two seconds hold about 1 GB. The bound is in bytes, the larger of 64 MiB and eight frames of
// the size being posted, so bursts of small frames at low rates pass. Each admitted frame holds
// a ticket; the bytes are given back when the ticket ends with its record, wherever that is.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kestrel {

class CFramesInFlight {
  public:
    static constexpr std::size_t kMinBoundBytes = std::size_t{64} << 20;
    static constexpr std::size_t kBoundFrames = 8;
    static constexpr std::chrono::seconds kLogInterval{10};

    class Ticket {
      public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { Release(); }

        bool Holds() const { return m_pBudget != nullptr; }

      private:
        friend class CFramesInFlight;
        void Release();

        CFramesInFlight* m_pBudget = nullptr;
        std::size_t m_nBytes = 0;
    };

    enum class Admission { kAdmitted, kDropped, kDroppedAndLog };

    // Admits a frame of that many bytes into ticket, or refuses it and counts it. A refusal is
    // to be logged (kDroppedAndLog) at most once every 10 s.
    Admission Admit(std::size_t bytes, Ticket& ticket, std::chrono::steady_clock::time_point now);

    std::size_t BytesInFlight() const { return m_nBytes.load(); }
    std::uint64_t Dropped() const { return m_nDropped.load(); }

  private:
    std::atomic<std::size_t> m_nBytes{0};
    std::atomic<std::uint64_t> m_nDropped{0};
    // Written only by the posting thread.
    std::chrono::steady_clock::time_point m_lastLog{};
    bool m_bLogged = false;
};

// The process's budget for Data Main's spectrum frames.
CFramesInFlight& SpectrumFramesInFlight();

}  // namespace kestrel
