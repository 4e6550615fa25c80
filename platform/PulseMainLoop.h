#pragma once
// For this layer's own files: the one threaded main loop that every connection of the process
// runs on (started on first use, never stopped), or null when it could not be started; and the
// list entry of a device the server described.
#include <cstdint>

#include "platform/PulseAudio.h"

struct pa_proplist;
struct pa_threaded_mainloop;

namespace kestrel {

pa_threaded_mainloop* PulseMainLoop();

// The entry of a sink or source from the server's answer; a missing text is empty.
PulseDevice PulseDeviceOf(const char* name, const char* description, const pa_proplist* properties,
                          std::uint32_t index);

}  // namespace kestrel
