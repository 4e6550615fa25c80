/*
 * Keeps a live list of the sound server's devices and hands it to a listener on each reported
 * change. A timer on the shared main loop starts the connection. Once that is ready, the code
 * subscribes to change events and then loads sinks, sources and the default sink as three parallel
 * requests, whose last answer publishes the list. Later events remove a device directly or query
 * it again. A failed connection or load drops the connection, tells the listener once with an
 * empty list, and tries again after a delay. The state is touched only on the loop's thread or
 * under its lock, so it has no mutex.
 */
#include "platform/PulseDeviceWatch.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "platform/PulseMainLoop.h"

namespace kestrel {
namespace {

// The server lists its devices in the order of their numbers, which it never gives twice: a
// device that comes later goes where its number puts it. Returns whether the list changed.
bool Upsert(std::vector<PulseDevice>& devices, PulseDevice device) {
    // Finds the first listed number that is not below the new one. With 1, 4 and 7 listed, device
    // 5 goes in before 7, while device 4 lands on its own entry and is compared with it. This
    // relies on the vector being sorted by number.
    const auto at = std::lower_bound(
        devices.begin(), devices.end(), device.index,
        [](const PulseDevice& listed, std::uint32_t index) { return listed.index < index; });
    if (at == devices.end() || at->index != device.index) {
        devices.insert(at, std::move(device));
        return true;
    }
    // The server also sends change events for things that are not kept here, such as volume.
    // Comparing the kept fields stops those from reaching the listener.
    if (at->name == device.name && at->description == device.description &&
        at->busPath == device.busPath) {
        return false;
    }
    *at = std::move(device);
    return true;
}

// Returns false when the number is not listed. That is normal for the monitor of an output: its
// removal is announced like that of other sources, but it was never put in the list.
bool Erase(std::vector<PulseDevice>& devices, std::uint32_t index) {
    const auto at =
        std::find_if(devices.begin(), devices.end(),
                     [index](const PulseDevice& listed) { return listed.index == index; });
    if (at == devices.end()) {
        return false;
    }
    devices.erase(at);
    return true;
}

// What the list holds of a source: inputs only, not the monitors of the outputs.
bool IsInput(const pa_source_info& info) {
    return info.monitor_of_sink == PA_INVALID_INDEX;
}

}  // namespace

// Lives on the main loop: every member runs on its thread, or with its lock held.
class CPulseDeviceWatch::CState {
  public:
    CState(pa_mainloop_api* api, Listener listener)
        : m_pApi(api), m_listener(std::move(listener)) {}
    // Must run with the main loop's lock held. The timers and the context hold a bare pointer to
    // this object, so all of them have to go before its memory does.
    ~CState() {
        StopTimer(m_pRetry);
        StopTimer(m_pAnswer);
        DropContext();
    }
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;

    // The first try to connect, on the main loop's thread.
    void Start() { StartTimer(m_pRetry, 0, &CState::OnRetry); }

  private:
    using TimerCallback = void (*)(pa_mainloop_api*, pa_time_event*, const timeval*, void*);

    // Arms a one-shot timer, replacing one still pending in the same slot, so a slot never holds
    // two. The time is absolute wall-clock time, and 0 ms means the loop's next chance to run it.
    void StartTimer(pa_time_event*& timer, std::uint32_t ms, TimerCallback callback) {
        StopTimer(timer);
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC);
        timer = m_pApi->time_new(m_pApi, &when, callback, this);
    }
    void StopTimer(pa_time_event*& timer) {
        if (timer != nullptr) {
            m_pApi->time_free(timer);
            timer = nullptr;
        }
    }

    void Connect() {
        m_pContext = pa_context_new(m_pApi, "Kestrel soundcards");
        if (m_pContext == nullptr) {
            Lost("the sound server connection could not be made");
            return;
        }
        m_bWasReady = false;
        pa_context_set_state_callback(m_pContext, &CState::OnContextState, this);
        // Without autospawn the library does not start a server of its own when none runs; the
        // retry timer picks one up once it appears.
        if (pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            Lost(StrFormat("cannot connect to the sound server: %s",
                           pa_strerror(pa_context_errno(m_pContext))));
            return;
        }
        StartTimer(m_pAnswer, kAnswerMs, &CState::OnAnswerLate);
    }

    // Its operations are cancelled with it: their callbacks are not called.
    void DropContext() {
        if (m_pContext != nullptr) {
            // The callbacks go first, because disconnecting changes the context's state to
            // terminated. OnContextState would then run Lost from inside this teardown, which
            // would call the listener and arm a retry even during destruction.
            pa_context_set_state_callback(m_pContext, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_pContext, nullptr, nullptr);
            pa_context_disconnect(m_pContext);
            pa_context_unref(m_pContext);
            m_pContext = nullptr;
        }
        // The cancelled requests will not count themselves down. A leftover count would make
        // OnEvent believe that a load is still running.
        m_nLoadParts = 0;
    }

    // The server is gone, or cannot be reached: the list empties, and the watch tries again.
    void Lost(const std::string& why) {
        DropContext();
        StopTimer(m_pAnswer);
        Fail(why);
        // Retrying through the timer rather than calling Connect here puts a pause between tries
        // and keeps repeated failures from nesting calls.
        StartTimer(m_pRetry, kRetryMs, &CState::OnRetry);
    }

    // Tells the listener of a failure only once until a load succeeds, so a server that stays away
    // does not cause a call for each retry. The list needs no second clearing, since only a
    // finished load fills it again and lowers the flag.
    void Fail(const std::string& why) {
        if (m_bFailureSaid) {
            return;
        }
        m_bFailureSaid = true;
        m_devices = {};
        m_listener(m_devices, {false, why});
    }

    // The listener can tell three cases apart: true with no text after a full load, false with no
    // text for a change event, and false with a text for a failure.
    void Publish(bool whole) { m_listener(m_devices, {whole, {}}); }

    // Subscribes first, so that no change after the lists were made goes unheard.
    void LoadWhole() {
        pa_context_set_subscribe_callback(m_pContext, &CState::OnEvent, this);
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* subscribed = pa_context_subscribe(m_pContext, mask, nullptr, nullptr)) {
            // This gives up only our reference; the request itself goes on, and its callback still
            // comes.
            pa_operation_unref(subscribed);
            StartLoad();
        } else {
            LostListing();
        }
    }

    // Fills m_loading and leaves m_devices alone, so the listener's list stays as it was until all
    // three answers are in. The answers arrive through the loop after this function returns, so
    // counting the requests after sending them is early enough.
    void StartLoad() {
        m_loading = {};
        m_bLoadFailed = false;
        m_bChangedWhileLoading = false;
        pa_operation* parts[] = {
            pa_context_get_sink_info_list(m_pContext, &CState::OnSinkLoaded, this),
            pa_context_get_source_info_list(m_pContext, &CState::OnSourceLoaded, this),
            pa_context_get_server_info(m_pContext, &CState::OnServerLoaded, this)};
        m_nLoadParts = 0;
        for (pa_operation* part : parts) {
            if (part != nullptr) {
                ++m_nLoadParts;
                pa_operation_unref(part);
            }
        }
        // A request that could not be sent never answers, so the load could not be completed.
        // Dropping the connection also cancels the parts that were sent.
        if (m_nLoadParts < 3) {
            LostListing();
        }
    }

    void LostListing() {
        Lost(StrFormat("the sound server did not list its devices: %s",
                       pa_strerror(pa_context_errno(m_pContext))));
    }

    // Runs once for each of the three requests, in whatever order they end: the count goes 3, 2,
    // 1, 0 and only the last one decides. A failed part wins over a change seen meanwhile, because
    // reloading is of use only on a connection that answers.
    void LoadPartDone(bool failed) {
        m_bLoadFailed = m_bLoadFailed || failed;
        if (--m_nLoadParts > 0) {
            return;
        }
        if (m_bLoadFailed) {
            LostListing();
        } else if (m_bChangedWhileLoading) {
            StartLoad();  // a change that the lists may have missed: load them again
        } else {
            m_devices = std::move(m_loading);
            // Lowered here and not when the connection becomes ready, so a server that accepts
            // connections but fails to list its devices is still reported only once.
            m_bFailureSaid = false;
            Publish(true);
        }
    }

    static void OnRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* state = static_cast<CState*>(self);
        state->StopTimer(state->m_pRetry);
        state->Connect();
    }

    static void OnAnswerLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* state = static_cast<CState*>(self);
        state->StopTimer(state->m_pAnswer);
        // Reports the silence but keeps the context, so a server that answers late still reaches
        // the ready state and has its devices loaded. No retry is armed here; one follows if the
        // context fails.
        state->Fail(StrFormat("the sound server did not answer within %u ms", kAnswerMs));
    }

    static void OnContextState(pa_context* context, void* self) {
        auto* state = static_cast<CState*>(self);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                state->m_bWasReady = true;
                state->StopTimer(state->m_pAnswer);
                state->LoadWhole();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                // The text depends on how far this connection got. The error is read as the
                // argument is built, before Lost lets go of the context.
                state->Lost(StrFormat(state->m_bWasReady
                                          ? "the sound server connection was lost: %s"
                                          : "cannot connect to the sound server: %s",
                                      pa_strerror(pa_context_errno(context))));
                break;
            default:
                break;
        }
    }

    static void OnSinkLoaded(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* state = static_cast<CState*>(self);
        // The library calls this once per sink with eol 0, then once more without a sink: above 0
        // at the end, below 0 on an error. Two sinks therefore make three calls, and only the
        // third counts the part as done.
        if (eol == 0 && info != nullptr) {
            state->m_loading.sinks.push_back(
                PulseDeviceOf(info->name, info->description, info->proplist, info->index));
        } else {
            state->LoadPartDone(eol < 0);
        }
    }

    static void OnSourceLoaded(pa_context*, const pa_source_info* info, int eol, void* self) {
        auto* state = static_cast<CState*>(self);
        if (eol == 0 && info != nullptr) {
            if (IsInput(*info)) {
                state->m_loading.sources.push_back(
                    PulseDeviceOf(info->name, info->description, info->proplist, info->index));
            }
        } else {
            state->LoadPartDone(eol < 0);
        }
    }

    static void OnServerLoaded(pa_context*, const pa_server_info* info, void* self) {
        auto* state = static_cast<CState*>(self);
        if (info != nullptr && info->default_sink_name != nullptr) {
            state->m_loading.defaultSink = info->default_sink_name;
        }
        // Without an answer there is no default output; the lists stand.
        state->LoadPartDone(false);
    }

    static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                        void* self) {
        auto* state = static_cast<CState*>(self);
        // The lists under way may or may not contain this change, so it is only noted, and
        // LoadPartDone starts a new load instead of publishing.
        if (state->m_nLoadParts > 0) {
            state->m_bChangedWhileLoading = true;
            return;
        }
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed =
            (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        // New and changed devices take the same path, since the event carries only a number. The
        // details have to be asked for, and Upsert sorts out whether the device is already listed.
        pa_operation* query = nullptr;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            if (removed) {
                state->PublishIf(Erase(state->m_devices.sinks, index));
            } else {
                query = pa_context_get_sink_info_by_index(context, index, &OnSinkChanged, self);
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (removed) {
                state->PublishIf(Erase(state->m_devices.sources, index));
            } else {
                query = pa_context_get_source_info_by_index(context, index, &OnSourceChanged, self);
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            query = pa_context_get_server_info(context, &OnServerChanged, self);
        }
        if (query != nullptr) {
            pa_operation_unref(query);
        }
    }

    void PublishIf(bool changed) {
        if (changed) {
            Publish(false);
        }
    }

    // A device that is gone by the time the server answers is answered with an error; its
    // removal is an event of its own.
    static void OnSinkChanged(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* state = static_cast<CState*>(self);
        if (eol == 0 && info != nullptr) {
            state->PublishIf(
                Upsert(state->m_devices.sinks,
                       PulseDeviceOf(info->name, info->description, info->proplist, info->index)));
        }
    }

    static void OnSourceChanged(pa_context*, const pa_source_info* info, int eol, void* self) {
        auto* state = static_cast<CState*>(self);
        // The same filter as in the full load, so that a changed monitor does not slip in among
        // the inputs.
        if (eol == 0 && info != nullptr && IsInput(*info)) {
            state->PublishIf(
                Upsert(state->m_devices.sources,
                       PulseDeviceOf(info->name, info->description, info->proplist, info->index)));
        }
    }

    static void OnServerChanged(pa_context*, const pa_server_info* info, void* self) {
        auto* state = static_cast<CState*>(self);
        if (info != nullptr) {
            std::string defaultSink =
                info->default_sink_name != nullptr ? info->default_sink_name : "";
            state->PublishIf(defaultSink != state->m_devices.defaultSink);
            state->m_devices.defaultSink = std::move(defaultSink);
        }
    }

    pa_mainloop_api* const m_pApi;
    // Runs on the main loop's thread with its lock held, except for the constructor's own call. It
    // must not block, take that lock or destroy the watch.
    const Listener m_listener;
    pa_context* m_pContext = nullptr;
    pa_time_event* m_pRetry = nullptr;
    pa_time_event* m_pAnswer = nullptr;
    bool m_bWasReady = false;     // the present connection was made
    bool m_bFailureSaid = false;  // the listener has heard why there is no list
    PulseDeviceList m_devices;    // as the listener last heard it
    PulseDeviceList m_loading;    // the whole load in progress
    int m_nLoadParts = 0;         // the parts of it not answered yet
    bool m_bLoadFailed = false;
    bool m_bChangedWhileLoading = false;
};

// Returns without waiting for the server; results come later through the listener. Only when there
// is no main loop is the listener called right here, on the caller's thread, and m_pState then
// stays null.
CPulseDeviceWatch::CPulseDeviceWatch(Listener listener) {
    pa_threaded_mainloop* loop = PulseMainLoop();
    if (loop == nullptr) {
        listener({}, {false, "the sound server's main loop could not be started"});
        return;
    }
    // Holding the lock keeps the loop's thread from running the first timer before m_pState is
    // set.
    pa_threaded_mainloop_lock(loop);
    m_pState = std::make_unique<CState>(pa_threaded_mainloop_get_api(loop), std::move(listener));
    m_pState->Start();
    pa_threaded_mainloop_unlock(loop);
}

// Must not run on the main loop's thread, which may not take this lock. Holding it means that no
// callback is in progress, and once the state is gone none can start, so the listener is not
// called after this returns.
CPulseDeviceWatch::~CPulseDeviceWatch() {
    if (m_pState == nullptr) {
        return;
    }
    pa_threaded_mainloop* loop = PulseMainLoop();
    pa_threaded_mainloop_lock(loop);
    m_pState.reset();
    pa_threaded_mainloop_unlock(loop);
}

}  // namespace kestrel
