#pragma once
// For this layer's own files: the one threaded main loop that every connection of the process
// runs on (started on first use, never stopped), or null when it could not be started.
struct pa_threaded_mainloop;

namespace kestrel {

pa_threaded_mainloop* PulseMainLoop();

}  // namespace kestrel
