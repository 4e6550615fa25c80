#pragma once
// The sound server's devices kept current from its change events, so that nobody has to ask the
// server (and wait for it) to know them. The watch has a connection of its own on the layer's
// one main loop, subscribed to the outputs, the inputs and the server's defaults. The list is
// loaded whole when the connection is made, and made again after the server went away (every
// kRetryMs); after that each change event updates it. A server that stops answering leaves the
// list as it was last known; a server that goes away leaves it empty until one answers again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/PulseAudio.h"

namespace kestrel {

struct PulseDeviceUpdate {
    // The list was loaded whole: at the first connection and whenever the server came back.
    bool whole = false;
    // Why there is no list (no server to reach, or it does not answer), else empty. Said once
    // each time the server is lost, not at every try to reach it again.
    std::string error;
};

class CPulseDeviceWatch {
  public:
    static constexpr std::uint32_t kRetryMs = 1000;
    // A connection not ready by then is said as a failure and left waiting for the server.
    static constexpr std::uint32_t kAnswerMs = 5000;

    // Hears every new state of the list, on the main loop's thread with the main loop's lock
    // held: it must not call into this layer, and should return quickly.
    using Listener =
        std::function<void(const PulseDeviceList& devices, const PulseDeviceUpdate& update)>;

    // Starts connecting and returns at once.
    explicit CPulseDeviceWatch(Listener listener);
    // The listener is not called once this returns. Not to be called from the listener.
    ~CPulseDeviceWatch();
    CPulseDeviceWatch(const CPulseDeviceWatch&) = delete;
    CPulseDeviceWatch& operator=(const CPulseDeviceWatch&) = delete;

  private:
    class CState;
    std::unique_ptr<CState> m_pState;
};

}  // namespace kestrel
