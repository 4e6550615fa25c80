#include "platform/PulseAudio.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

#include "core/Format.h"
#include "platform/PulseMainLoop.h"

namespace kestrel {
namespace {

// A reference of our own to a server connection: whoever holds one may use the connection even
// after another thread has given up on it and dropped the shared one. Released with the lock held.
struct ContextUnref {
    void operator()(pa_context* context) const { pa_context_unref(context); }
};
using ContextRef = std::unique_ptr<pa_context, ContextUnref>;

// The process's one main loop and server connection. Made on first use and kept until the
// process ends: streams of any thread may still be closing while static objects are destroyed.
class CPulseConnection {
  public:
    static CPulseConnection& Get() {
        // Never destroyed, see above.
        static auto* connection =
            new CPulseConnection();  // NOLINT(cppcoreguidelines-owning-memory)
        return *connection;
    }

    CPulseConnection(const CPulseConnection&) = delete;
    CPulseConnection& operator=(const CPulseConnection&) = delete;
    ~CPulseConnection() = delete;

    class Lock {
      public:
        explicit Lock(CPulseConnection& connection) : m_loop(connection.m_pLoop) {
            if (m_loop != nullptr) {
                pa_threaded_mainloop_lock(m_loop);
            }
        }
        ~Lock() {
            if (m_loop != nullptr) {
                pa_threaded_mainloop_unlock(m_loop);
            }
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        pa_threaded_mainloop* m_loop;
    };

    // Returns a ready context, connecting (again) when there is none. Lock held, also when the
    // reference is released.
    ContextRef Context(std::string& detail) {
        if (m_pLoop == nullptr) {
            detail = "the sound server's main loop could not be started";
            return nullptr;
        }
        if (m_pContext != nullptr && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_pContext))) {
            DropContext();
        }
        if (m_pContext == nullptr) {
            m_pContext = pa_context_new(pa_threaded_mainloop_get_api(m_pLoop), "Kestrel");
            if (m_pContext == nullptr) {
                detail = "the sound server connection could not be made";
                return nullptr;
            }
            pa_context_set_state_callback(m_pContext, &CPulseConnection::OnStateChange, m_pLoop);
            if (pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                detail = StrFormat("cannot connect to the sound server: %s",
                                   pa_strerror(pa_context_errno(m_pContext)));
                DropContext();
                return nullptr;
            }
        }
        // The wait lets other threads in, and one of them may give up on this context and drop
        // it: our own reference keeps it alive.
        ContextRef context(pa_context_ref(m_pContext));
        pa_context* raw = context.get();
        const bool settled = Wait(
            [raw] {
                return !PA_CONTEXT_IS_GOOD(pa_context_get_state(raw)) ||
                       pa_context_get_state(raw) == PA_CONTEXT_READY;
            },
            CPulseOutput::kConnectTimeoutMs);
        if (raw != m_pContext) {  // another thread gave up on it while this one waited
            detail = "the sound server connection was dropped";
            return nullptr;
        }
        if (pa_context_get_state(raw) == PA_CONTEXT_READY) {
            return context;
        }
        detail = settled ? StrFormat("cannot connect to the sound server: %s",
                                     pa_strerror(pa_context_errno(raw)))
                         : StrFormat("the sound server did not answer within %u ms",
                                     CPulseOutput::kConnectTimeoutMs);
        DropContext();
        return nullptr;
    }

    // Waits until done() holds or ms have passed; returns whether done() holds. Lock held; the
    // lock is released while waiting, so done() is checked again after every wake-up.
    bool Wait(const std::function<bool()>& done, std::uint32_t ms) {
        if (done()) {
            return true;
        }
        struct Deadline {
            pa_threaded_mainloop* loop = nullptr;
            bool passed = false;
        } deadline{m_pLoop};
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_pLoop);
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC);
        pa_time_event* timer = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
                auto* d = static_cast<Deadline*>(userdata);
                d->passed = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        while (!done() && !deadline.passed) {
            pa_threaded_mainloop_wait(m_pLoop);
        }
        api->time_free(timer);
        return done();
    }

    // Waits for an operation to finish (bounded), then releases it. Returns whether it was done;
    // one that the lost connection cancelled was not. Lock held.
    bool Finish(pa_operation* operation, std::uint32_t ms) {
        if (operation == nullptr) {
            return false;
        }
        const bool finished = Wait(
            [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, ms);
        if (!finished) {
            pa_operation_cancel(operation);
        }
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        return done;
    }

    pa_threaded_mainloop* Loop() const { return m_pLoop; }

    static void Signal(void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

  private:
    CPulseConnection() {
        m_pLoop = pa_threaded_mainloop_new();
        if (m_pLoop != nullptr && pa_threaded_mainloop_start(m_pLoop) < 0) {
            pa_threaded_mainloop_free(m_pLoop);
            m_pLoop = nullptr;
        }
    }

    static void OnStateChange(pa_context*, void* loop) { Signal(loop); }

    void DropContext() {
        pa_context_set_state_callback(m_pContext, nullptr, nullptr);
        pa_context_disconnect(m_pContext);
        pa_context_unref(m_pContext);
        m_pContext = nullptr;
    }

    pa_threaded_mainloop* m_pLoop = nullptr;
    pa_context* m_pContext = nullptr;
};

struct DeviceQuery {
    std::vector<PulseDevice>* devices = nullptr;
    pa_threaded_mainloop* loop = nullptr;
    bool failed = false;  // the server ended the list with an error
};

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<DeviceQuery*>(userdata);
    query->failed = query->failed || eol < 0;
    if (eol == 0 && info != nullptr) {
        query->devices->push_back(
            PulseDeviceOf(info->name, info->description, info->proplist, info->index));
    }
    CPulseConnection::Signal(query->loop);
}

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<DeviceQuery*>(userdata);
    query->failed = query->failed || eol < 0;
    if (eol == 0 && info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
        query->devices->push_back(
            PulseDeviceOf(info->name, info->description, info->proplist, info->index));
    }
    CPulseConnection::Signal(query->loop);
}

// Lists the sinks, lock held.
int ListSinks(CPulseConnection& connection, pa_context* context, std::vector<PulseDevice>& sinks,
              std::string& detail) {
    DeviceQuery query{&sinks, connection.Loop()};
    if (!connection.Finish(pa_context_get_sink_info_list(context, &OnSinkInfo, &query),
                           CPulseOutput::kOperationTimeoutMs) ||
        query.failed) {
        detail = StrFormat("the sound server did not list its outputs: %s",
                           pa_strerror(pa_context_errno(context)));
        sinks.clear();
        return kAudioNoDriver;
    }
    return kAudioOk;
}

struct ServerQuery {
    std::string* defaultSink = nullptr;
    pa_threaded_mainloop* loop = nullptr;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<ServerQuery*>(userdata);
    if (info != nullptr && info->default_sink_name != nullptr) {
        *query->defaultSink = info->default_sink_name;
    }
    CPulseConnection::Signal(query->loop);
}

void OnStreamStateChange(pa_stream*, void* loop) {
    CPulseConnection::Signal(loop);
}

}  // namespace

pa_threaded_mainloop* PulseMainLoop() {
    return CPulseConnection::Get().Loop();
}

PulseDevice PulseDeviceOf(const char* name, const char* description, const pa_proplist* properties,
                          std::uint32_t index) {
    const char* busPath =
        properties != nullptr ? pa_proplist_gets(properties, PA_PROP_DEVICE_BUS_PATH) : nullptr;
    return {name != nullptr ? name : "", description != nullptr ? description : "", index,
            busPath != nullptr ? busPath : ""};
}

int ListPulseDevices(PulseDeviceList& list, std::string& detail) {
    list = {};
    CPulseConnection& connection = CPulseConnection::Get();
    const CPulseConnection::Lock lock(connection);
    const ContextRef held = connection.Context(detail);
    pa_context* context = held.get();
    if (context == nullptr) {
        return kAudioNoDriver;
    }
    if (const int result = ListSinks(connection, context, list.sinks, detail); result != kAudioOk) {
        return result;
    }
    DeviceQuery query{&list.sources, connection.Loop()};
    if (!connection.Finish(pa_context_get_source_info_list(context, &OnSourceInfo, &query),
                           CPulseOutput::kOperationTimeoutMs) ||
        query.failed) {
        detail = StrFormat("the sound server did not list its inputs: %s",
                           pa_strerror(pa_context_errno(context)));
        list = {};
        return kAudioNoDriver;
    }
    // Without an answer there is no default output; the lists stand.
    ServerQuery server{&list.defaultSink, connection.Loop()};
    connection.Finish(pa_context_get_server_info(context, &OnServerInfo, &server),
                      CPulseOutput::kOperationTimeoutMs);
    return kAudioOk;
}

CPulseOutput::CPulseOutput(std::string streamName, std::size_t capacityBytes,
                           std::size_t startBytes, OutputResolver resolve)
    : m_strStreamName(std::move(streamName)),
      m_nCapacityBytes(capacityBytes),
      m_nStartBytes(startBytes),
      m_resolve(resolve) {}

CPulseOutput::~CPulseOutput() {
    if (IsOpen()) {
        Close();
    }
}

int CPulseOutput::Fail(int result, std::string detail) {
    m_strDetail = std::move(detail);
    return result;
}

int CPulseOutput::Open(const std::string& name, unsigned id, const AudioFormat& format) {
    if (IsOpen()) {
        Close();
    }
    m_strDetail.clear();
    if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2 ||
        format.sampleRate <= 0) {
        return Fail(kAudioNotSupported, "only 16-bit mono or stereo is supported");
    }
    pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(format.sampleRate),
                        static_cast<std::uint8_t>(format.channels)};
    if (pa_sample_spec_valid(&spec) == 0) {
        return Fail(kAudioNotSupported, "the sound server does not take this format");
    }

    std::string device;
    std::string detail;
    if (const int result = m_resolve(name, id, device, detail); result != kAudioOk) {
        return Fail(result, detail);
    }
    CPulseConnection& connection = CPulseConnection::Get();
    const CPulseConnection::Lock lock(connection);
    const ContextRef held = connection.Context(detail);
    pa_context* context = held.get();
    if (context == nullptr) {
        return Fail(kAudioNoDriver, detail);
    }
    std::vector<PulseDevice> sinks;
    if (const int result = ListSinks(connection, context, sinks, detail); result != kAudioOk) {
        return Fail(result, detail);
    }
    const auto sink = std::find_if(sinks.begin(), sinks.end(),
                                   [&](const PulseDevice& d) { return d.name == device; });
    if (sink == sinks.end()) {
        return Fail(kAudioBadDeviceId, StrFormat("the sound output %s has gone", device.c_str()));
    }

    pa_stream* stream = pa_stream_new(context, m_strStreamName.c_str(), &spec, nullptr);
    if (stream == nullptr) {
        return Fail(kAudioNoMemory, StrFormat("the stream could not be made: %s",
                                              pa_strerror(pa_context_errno(context))));
    }
    pa_stream_set_state_callback(stream, &OnStreamStateChange, connection.Loop());
    pa_buffer_attr attr{};
    // The stream holds all the caller keeps queued (maxlength), but asks the server for a
    // moderate latency and to drive the device at it (tlength with ADJUST_LATENCY), so that the
    // device takes the sound steadily. Whatever is written beyond that waits in the stream.
    const std::size_t latencyBytes =
        pa_usec_to_bytes(static_cast<pa_usec_t>(kTargetLatencyMs) * PA_USEC_PER_MSEC, &spec);
    attr.maxlength = static_cast<std::uint32_t>(2 * m_nCapacityBytes);
    attr.tlength = static_cast<std::uint32_t>(std::min(latencyBytes, m_nCapacityBytes));
    attr.prebuf = static_cast<std::uint32_t>(std::min(m_nStartBytes, latencyBytes));
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // Paused from the start; a device that goes away ends the stream rather than moving the
    // channel's sound onto another channel's device.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    m_nUnderflows.store(0, std::memory_order_relaxed);
    pa_stream_set_underflow_callback(stream, &CPulseOutput::OnUnderflow, this);
    if (pa_stream_connect_playback(stream, sink->name.c_str(), &attr, flags, nullptr, nullptr) <
        0) {
        detail = pa_strerror(pa_context_errno(context));
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return Fail(kAudioError,
                    StrFormat("the stream could not be connected: %s", detail.c_str()));
    }
    const bool settled = connection.Wait(
        [stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, kConnectTimeoutMs);
    if (pa_stream_get_state(stream) != PA_STREAM_READY) {
        detail = settled
                     ? StrFormat("the stream failed: %s", pa_strerror(pa_context_errno(context)))
                     : StrFormat("the sound server did not set up the stream within %u ms",
                                 kConnectTimeoutMs);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return Fail(kAudioError, detail);
    }
    m_pStream = stream;
    m_format = format;
    m_strDevice = sink->name;
    m_strDescription = sink->description;
    m_bCorked = true;
    m_nWritten = 0;
    m_nResetFloor = 0;
    m_nPlayedFloor = 0;
    return kAudioOk;
}

int CPulseOutput::CheckStream() {
    if (m_pStream == nullptr) {
        return Fail(kAudioInvalidHandle, "the output is not open");
    }
    if (pa_stream_get_state(m_pStream) != PA_STREAM_READY) {
        return Fail(kAudioError,
                    StrFormat("the stream has ended: %s",
                              pa_strerror(pa_context_errno(pa_stream_get_context(m_pStream)))));
    }
    return kAudioOk;
}

int CPulseOutput::Pause() {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    if (const int result = CheckStream(); result != kAudioOk) {
        return result;
    }
    pa_operation* operation = pa_stream_cork(m_pStream, 1, nullptr, nullptr);
    if (operation == nullptr) {
        return Fail(kAudioError, "the stream could not be paused");
    }
    pa_operation_unref(operation);
    m_bCorked = true;
    return kAudioOk;
}

int CPulseOutput::Restart() {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    if (const int result = CheckStream(); result != kAudioOk) {
        return result;
    }
    pa_operation* operation = pa_stream_cork(m_pStream, 0, nullptr, nullptr);
    if (operation == nullptr) {
        return Fail(kAudioError, "the stream could not be restarted");
    }
    pa_operation_unref(operation);
    m_bCorked = false;
    return kAudioOk;
}

int CPulseOutput::Write(const void* data, std::size_t bytes) {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    return WriteLocked(data, bytes);
}

int CPulseOutput::WriteReportingQueued(const void* data, std::size_t bytes,
                                       std::uint64_t& queuedBefore) {
    // One turn of the main loop's lock for both: every channel writes at the same moments (they
    // take the same blocks of the stream), and each turn of a contended lock costs far more
    // than the work done under it.
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    queuedBefore = QueuedBytesLocked();
    return WriteLocked(data, bytes);
}

int CPulseOutput::WriteLocked(const void* data, std::size_t bytes) {
    if (const int result = CheckStream(); result != kAudioOk) {
        return result;
    }
    if (pa_stream_write(m_pStream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return Fail(kAudioError,
                    StrFormat("the sound server refused the samples: %s",
                              pa_strerror(pa_context_errno(pa_stream_get_context(m_pStream)))));
    }
    m_nWritten += bytes;
    RequestBacklogReport();
    return kAudioOk;
}

void CPulseOutput::RequestBacklogReport() {
    // One request at a time, and none while an answer waits to be read: a server that stands
    // still is asked once, and its answer, when it comes, is about everything written meanwhile.
    const auto now = std::chrono::steady_clock::now();
    if (m_pTimingRequest != nullptr || m_bBacklogReported.load(std::memory_order_acquire) ||
        now - m_lastTimingRequest < std::chrono::milliseconds(kBacklogReportMs)) {
        return;
    }
    m_lastTimingRequest = now;
    m_pTimingRequest = pa_stream_update_timing_info(m_pStream, &CPulseOutput::OnTimingUpdate, this);
}

void CPulseOutput::OnTimingUpdate(pa_stream* stream, int success, void* self) {
    auto* output = static_cast<CPulseOutput*>(self);
    pa_operation_unref(output->m_pTimingRequest);
    output->m_pTimingRequest = nullptr;
    // The answer itself, not libpulse's interpolation of it: what the server held when it
    // answered, behind everything written until then. An index the answer cannot vouch for
    // (the stream was flushed meanwhile) makes no report.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (success == 0 || timing == nullptr || timing->write_index_corrupt != 0 ||
        timing->read_index_corrupt != 0) {
        return;
    }
    output->m_backlog.queuedBytes = static_cast<std::uint64_t>(
        std::max<std::int64_t>(timing->write_index - timing->read_index, 0));
    output->m_backlog.outputUsec = timing->sink_usec;
    output->m_backlog.when = std::chrono::steady_clock::now();
    output->m_bBacklogReported.store(true, std::memory_order_release);
}

bool CPulseOutput::TakeBacklogReport(AudioBacklog& backlog) {
    // No lock: the flag orders the report's fields (see the members).
    if (!m_bBacklogReported.exchange(false, std::memory_order_acq_rel)) {
        return false;
    }
    backlog = m_backlog;
    return true;
}

std::uint64_t CPulseOutput::QueuedBytes() {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    return QueuedBytesLocked();
}

std::uint64_t CPulseOutput::QueuedBytesLocked() {
    // A stream that has ended (its device or the server went away) will play nothing more.
    if (m_pStream == nullptr || pa_stream_get_state(m_pStream) != PA_STREAM_READY) {
        return 0;
    }
    const std::uint64_t sinceReset = m_nWritten - m_nResetFloor;
    // Played is what the server has taken from the stream (its read index, from its timing
    // reports, which come several times a second) less what still waits in the device's own
    // buffer (the device latency), carried forward in real time while the stream runs. It never
    // goes back and never passes the write index. libpulse's own interpolation is not used: it
    // runs on while a stream is paused from the start. Until the server has reported (just after
    // opening, restarting or resetting) everything since the last reset counts as queued.
    const pa_timing_info* timing = pa_stream_get_timing_info(m_pStream);
    if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0) {
        return sinceReset;
    }
    const pa_sample_spec* spec = pa_stream_get_sample_spec(m_pStream);
    std::int64_t played =
        timing->read_index - static_cast<std::int64_t>(pa_usec_to_bytes(timing->sink_usec, spec));
    if (!m_bCorked) {
        timeval now{};
        pa_gettimeofday(&now);
        if (pa_timeval_cmp(&now, &timing->timestamp) > 0) {
            played += static_cast<std::int64_t>(
                pa_usec_to_bytes(pa_timeval_diff(&now, &timing->timestamp), spec));
        }
    }
    played = std::min(std::max(played, m_nPlayedFloor), timing->write_index);
    m_nPlayedFloor = played;
    const std::int64_t queued = timing->write_index - played;
    if (queued <= 0) {
        return 0;
    }
    return std::min(static_cast<std::uint64_t>(queued), sinceReset);
}

int CPulseOutput::CheckOpen() {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    return CheckStream();
}

bool CPulseOutput::IsOpenOn(const std::string& name, unsigned id) {
    {
        const CPulseConnection::Lock lock(CPulseConnection::Get());
        if (m_pStream == nullptr || pa_stream_get_state(m_pStream) != PA_STREAM_READY) {
            return false;
        }
    }
    // The rule an open follows, asked as an open asks it.
    std::string device;
    std::string detail;
    return m_resolve(name, id, device, detail) == kAudioOk && device == m_strDevice;
}

std::string CPulseOutput::DeviceText() const {
    return m_strDescription + " (" + m_strDevice + ")";
}

std::uint64_t CPulseOutput::Underflows() {
    // No lock: the writer asks once per buffer, and the main loop's lock is contended by every
    // channel's writer at once.
    return m_nUnderflows.load(std::memory_order_relaxed);
}

void CPulseOutput::OnUnderflow(pa_stream* /*stream*/, void* self) {
    static_cast<CPulseOutput*>(self)->m_nUnderflows.fetch_add(1, std::memory_order_relaxed);
}

int CPulseOutput::Reset() {
    const CPulseConnection::Lock lock(CPulseConnection::Get());
    if (const int result = CheckStream(); result != kAudioOk) {
        return result;
    }
    pa_operation* operation = pa_stream_flush(m_pStream, nullptr, nullptr);
    if (operation == nullptr) {
        return Fail(kAudioError, "the stream could not be reset");
    }
    pa_operation_unref(operation);
    m_nResetFloor = m_nWritten;
    m_nPlayedFloor = 0;
    return kAudioOk;
}

int CPulseOutput::Close() {
    CPulseConnection& connection = CPulseConnection::Get();
    const CPulseConnection::Lock lock(connection);
    if (m_pStream == nullptr) {
        return Fail(kAudioInvalidHandle, "the output is not open");
    }
    if (!m_bCorked && pa_stream_get_state(m_pStream) == PA_STREAM_READY &&
        QueuedBytesLocked() > 0) {
        connection.Finish(pa_stream_drain(m_pStream, nullptr, nullptr), kDrainTimeoutMs);
    }
    ReleaseStream();
    return kAudioOk;
}

void CPulseOutput::ReleaseStream() {
    if (m_pTimingRequest != nullptr) {
        pa_operation_cancel(m_pTimingRequest);
        pa_operation_unref(m_pTimingRequest);
        m_pTimingRequest = nullptr;
    }
    m_bBacklogReported.store(false, std::memory_order_relaxed);
    pa_stream_set_state_callback(m_pStream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_pStream, nullptr, nullptr);
    if (pa_stream_get_state(m_pStream) == PA_STREAM_READY) {
        pa_stream_disconnect(m_pStream);
    }
    pa_stream_unref(m_pStream);
    m_pStream = nullptr;
    m_strDevice.clear();
    m_strDescription.clear();
}

}  // namespace kestrel
