#include "PulseSourceList.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirvo::platform {

namespace {

constexpr pa_usec_t kRetry = 2'000'000;  // between connection attempts, µs
constexpr auto kFirstListing = std::chrono::seconds(1);

}  // namespace

// Everything below runs on the PulseAudio loop's thread or under its lock.
struct PulseSourceList::Loop {
    PulseSourceList& owner;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    std::vector<CaptureDevice> gathered;  // sources seen so far by the listing under way
    bool listing = false, relist = false;

    // The constructor waits on these for the first answer, outside the loop's lock, so that a
    // server that accepts the connection and then says nothing cannot hold it for long.
    std::mutex settledMutex;
    std::condition_variable settledChanged;
    bool settled = false;

    explicit Loop(PulseSourceList& list) : owner(list) {}

    void settle() {
        {
            std::lock_guard lock(settledMutex);
            settled = true;
        }
        settledChanged.notify_all();
    }

    void dropContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
        listing = relist = false;
    }

    void connect() {
        dropContext();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Mirvo device list");
        if (!context) return lost();
        pa_context_set_state_callback(context, &Loop::onState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lost();
    }

    // No server (or it went away): no source, and another attempt later.
    void lost() {
        owner.store({});
        settle();
        if (retry) return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), kRetry);
        retry = api->time_new(api, &when, &Loop::onRetry, this);
    }

    void list() {
        // A change while a listing runs is counted by one more listing after it.
        if (listing) {
            relist = true;
            return;
        }
        pa_operation* op = pa_context_get_source_info_list(context, &Loop::onSource, this);
        if (!op) return;
        listing = true;
        gathered.clear();
        pa_operation_unref(op);
    }

    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
        auto* self = static_cast<Loop*>(data);
        api->time_free(event);
        self->retry = nullptr;
        self->connect();
    }

    static void onState(pa_context* context, void* data) {
        auto* self = static_cast<Loop*>(data);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                pa_context_set_subscribe_callback(context, &Loop::onEvent, self);
                if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE,
                                                            nullptr, nullptr))
                    pa_operation_unref(op);
                self->list();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->lost();
                break;
            default:
                break;
        }
    }

    static void onEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
        static_cast<Loop*>(data)->list();
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<Loop*>(data);
        if (eol == 0) {
            if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                self->gathered.push_back(
                    {info->name ? info->name : "", info->description ? info->description : ""});
            return;
        }
        self->listing = false;
        if (eol > 0) self->owner.store(std::move(self->gathered));
        self->settle();
        if (self->relist) {
            self->relist = false;
            self->list();
        }
    }
};

PulseSourceList::PulseSourceList() : m_loop(std::make_unique<Loop>(*this)) {
    m_loop->loop = pa_threaded_mainloop_new();
    if (!m_loop->loop || pa_threaded_mainloop_start(m_loop->loop) < 0) {
        if (m_loop->loop) pa_threaded_mainloop_free(m_loop->loop);
        m_loop->loop = nullptr;
        return;
    }
    pa_threaded_mainloop_lock(m_loop->loop);
    m_loop->connect();
    pa_threaded_mainloop_unlock(m_loop->loop);
    std::unique_lock lock(m_loop->settledMutex);
    m_loop->settledChanged.wait_for(lock, kFirstListing, [this] { return m_loop->settled; });
}

PulseSourceList::~PulseSourceList() {
    if (!m_loop->loop) return;
    pa_threaded_mainloop_lock(m_loop->loop);
    if (m_loop->retry) pa_threaded_mainloop_get_api(m_loop->loop)->time_free(m_loop->retry);
    m_loop->retry = nullptr;
    m_loop->dropContext();
    pa_threaded_mainloop_unlock(m_loop->loop);
    pa_threaded_mainloop_stop(m_loop->loop);
    pa_threaded_mainloop_free(m_loop->loop);
}

std::shared_ptr<PulseSourceList> PulseSourceList::shared() {
    static std::mutex mutex;
    static std::weak_ptr<PulseSourceList> current;
    // Held while a list is made: a second caller meanwhile waits for the same first listing.
    std::lock_guard lock(mutex);
    std::shared_ptr<PulseSourceList> list = current.lock();
    if (!list) {
        list.reset(new PulseSourceList);
        current = list;
    }
    return list;
}

std::vector<CaptureDevice> PulseSourceList::inputs() const {
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

bool PulseSourceList::hasInput() const {
    std::lock_guard lock(m_mutex);
    return !m_inputs.empty();
}

std::unique_ptr<PulseSourceList::Watch> PulseSourceList::watch(std::function<void()> changed) {
    std::lock_guard lock(m_watchMutex);
    m_handlers.push_back(std::move(changed));
    return std::unique_ptr<Watch>(new Watch(*this, std::prev(m_handlers.end())));
}

PulseSourceList::Watch::~Watch() {
    std::lock_guard lock(m_list.m_watchMutex);
    m_list.m_handlers.erase(m_handler);
}

// Called on the loop's thread. The handlers run outside the inputs' lock, so that they may read
// the inputs.
void PulseSourceList::store(std::vector<CaptureDevice> inputs) {
    {
        std::lock_guard lock(m_mutex);
        if (inputs == m_inputs) return;
        m_inputs = std::move(inputs);
    }
    std::lock_guard lock(m_watchMutex);
    for (const auto& changed : m_handlers) changed();
}

}  // namespace mirvo::platform
