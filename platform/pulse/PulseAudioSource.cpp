#include "PulseAudioSource.h"

#include <pulse/pulseaudio.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/HostClock.h"

namespace mirvo::platform {

namespace {

constexpr pa_usec_t kFragment = 20'000;  // how often chunks arrive, µs
constexpr std::uint32_t kMonitorRate = 48000;
constexpr std::uint8_t kMonitorChannels = 2;

struct SourceFacts {
    std::string name;
    pa_sample_spec spec{};
    pa_channel_map map{};
    bool monitor = false;
};

// Holds the main loop's lock for a scope.
class Locked {
  public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    pa_threaded_mainloop* m_loop;
};

class PulseAudioSource final : public AudioSource {
  public:
    PulseAudioSource() = default;
    ~PulseAudioSource() override { PulseAudioSource::stop(); }
    PulseAudioSource(const PulseAudioSource&) = delete;
    PulseAudioSource& operator=(const PulseAudioSource&) = delete;

    AudioFormat start(const AudioCapture& what, ChunkHandler onChunk) override {
        if (m_loop) throw std::logic_error("an audio source is started once");
        m_onChunk = std::move(onChunk);
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) throw std::runtime_error("audio: cannot create the main loop");
        try {
            startLocked(what);
        } catch (...) {
            stop();
            throw;
        }
        return {m_rate, m_channels};
    }

    void stop() override {
        if (!m_loop) return;
        // Stopping the loop joins its thread: no read callback runs afterwards.
        pa_threaded_mainloop_stop(m_loop);
        if (m_stream) {
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

  private:
    void startLocked(const AudioCapture& what) {
        if (pa_threaded_mainloop_start(m_loop) < 0)
            throw std::runtime_error("audio: cannot start the main loop");
        Locked lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Mirvo");
        if (!m_context) throw std::runtime_error("audio: cannot create a context");
        pa_context_set_state_callback(m_context, &PulseAudioSource::onContextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw NoAudioSource(std::string("no audio server: ") +
                                pa_strerror(pa_context_errno(m_context)));
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state))
                throw NoAudioSource(std::string("no audio server: ") +
                                    pa_strerror(pa_context_errno(m_context)));
            pa_threaded_mainloop_wait(m_loop);
        }

        SourceFacts source;
        if (what.kind == AudioCapture::Kind::outputMonitor) {
            const std::string sink = defaultName(false);
            if (sink.empty()) throw NoAudioSource("no audio output");
            const std::optional<std::string> monitor = monitorOf(sink);
            if (!monitor) throw NoAudioSource("no audio output");
            source.name = *monitor;
            source.spec = {PA_SAMPLE_FLOAT32LE, kMonitorRate, kMonitorChannels};
            pa_channel_map_init_stereo(&source.map);
        } else {
            std::optional<SourceFacts> found;
            if (!what.source.empty()) found = sourceFacts(what.source);
            if (!found) {
                // An unknown id (a device unplugged since) records from the default input; a
                // monitor standing in as the default is no microphone.
                const std::string name = defaultName(true);
                if (!name.empty()) found = sourceFacts(name);
                if (found && found->monitor) found.reset();
            }
            if (!found) throw NoAudioSource("no audio input");
            source = *found;
            source.spec.format = PA_SAMPLE_FLOAT32LE;
        }
        if (!pa_sample_spec_valid(&source.spec)) throw NoAudioSource("no audio input");

        m_stream = pa_stream_new(m_context, "Mirvo recording", &source.spec, &source.map);
        if (!m_stream)
            throw std::runtime_error(std::string("audio: cannot create a stream: ") +
                                     pa_strerror(pa_context_errno(m_context)));
        m_channels = source.spec.channels;
        m_rate = static_cast<int>(source.spec.rate);
        pa_stream_set_state_callback(m_stream, &PulseAudioSource::onStreamState, this);
        pa_stream_set_read_callback(m_stream, &PulseAudioSource::onRead, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &source.spec));
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                           PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(m_stream, source.name.c_str(), &attr, flags) < 0)
            throw std::runtime_error("audio: cannot record from " + source.name + ": " +
                                     pa_strerror(pa_context_errno(m_context)));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state))
                throw std::runtime_error("audio: cannot record from " + source.name + ": " +
                                         pa_strerror(pa_context_errno(m_context)));
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    // The server's default source (or sink); empty when it has none. Under the loop's lock.
    std::string defaultName(bool source) {
        struct Ask {
            pa_threaded_mainloop* loop;
            bool source;
            std::string name;
            bool done = false;
        } ask{m_loop, source, {}};
        pa_operation* op = pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* a = static_cast<Ask*>(data);
                const char* n =
                    info ? (a->source ? info->default_source_name : info->default_sink_name)
                         : nullptr;
                if (n) a->name = n;
                a->done = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &ask);
        await(op, ask.done);
        return ask.name;
    }

    std::optional<SourceFacts> sourceFacts(const std::string& name) {
        struct Ask {
            pa_threaded_mainloop* loop;
            std::optional<SourceFacts> facts;
            bool done = false;
        } ask{m_loop, {}};
        pa_operation* op = pa_context_get_source_info_by_name(
            m_context, name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* a = static_cast<Ask*>(data);
                if (info && !a->facts)
                    a->facts = SourceFacts{info->name, info->sample_spec, info->channel_map,
                                           info->monitor_of_sink != PA_INVALID_INDEX};
                if (eol != 0) {
                    a->done = true;
                    pa_threaded_mainloop_signal(a->loop, 0);
                }
            },
            &ask);
        await(op, ask.done);
        return ask.facts;
    }

    std::optional<std::string> monitorOf(const std::string& sink) {
        struct Ask {
            pa_threaded_mainloop* loop;
            std::optional<std::string> monitor;
            bool done = false;
        } ask{m_loop, {}};
        pa_operation* op = pa_context_get_sink_info_by_name(
            m_context, sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* a = static_cast<Ask*>(data);
                if (info && info->monitor_source_name && !a->monitor)
                    a->monitor = info->monitor_source_name;
                if (eol != 0) {
                    a->done = true;
                    pa_threaded_mainloop_signal(a->loop, 0);
                }
            },
            &ask);
        await(op, ask.done);
        return ask.monitor;
    }

    // Waits for an introspection answer; under the loop's lock.
    void await(pa_operation* op, const bool& done) {
        if (!op)
            throw std::runtime_error(std::string("audio: ") +
                                     pa_strerror(pa_context_errno(m_context)));
        while (!done && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(op);
    }

    static void onContextState(pa_context*, void* data) {
        pa_threaded_mainloop_signal(static_cast<PulseAudioSource*>(data)->m_loop, 0);
    }
    static void onStreamState(pa_stream*, void* data) {
        pa_threaded_mainloop_signal(static_cast<PulseAudioSource*>(data)->m_loop, 0);
    }

    // On the loop's thread, with its lock held.
    static void onRead(pa_stream* stream, std::size_t, void* data) {
        auto* self = static_cast<PulseAudioSource*>(data);
        const double now = hostTimeSeconds();
        const std::size_t frameBytes = static_cast<std::size_t>(self->m_channels) * sizeof(float);
        for (;;) {
            // The latency is taken before the chunk is dropped from the stream's buffer.
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) != 0 || negative) latency = 0;
            const void* bytes = nullptr;
            std::size_t size = 0;
            if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) return;
            if (bytes) {
                const std::size_t frames = size / frameBytes;
                const double duration = double(frames) / self->m_rate;
                AudioChunk chunk{static_cast<const float*>(bytes), frames, self->m_channels,
                                 self->m_rate, now - duration - double(latency) * 1e-6};
                if (frames > 0) self->m_onChunk(chunk);
            }
            // A hole (no bytes) is dropped too: the server lost that stretch.
            pa_stream_drop(stream);
        }
    }

    ChunkHandler m_onChunk;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    int m_channels = 0;
    int m_rate = 0;
};

}  // namespace

std::unique_ptr<AudioSource> makePulseAudioSource() {
    return std::make_unique<PulseAudioSource>();
}

}  // namespace mirvo::platform
