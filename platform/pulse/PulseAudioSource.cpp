#include "PulseAudioSource.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostClock.h"

namespace mirvo::platform {

namespace {

constexpr pa_usec_t kFragment = 20'000;  // how often chunks arrive, µs
constexpr std::uint32_t kMonitorRate = 48000;
constexpr std::uint8_t kMonitorChannels = 2;
// A chunk stamped later than this after where the samples so far end starts after a stretch the
// stream lost; smaller differences are the stamps' own jitter.
constexpr double kLeastGap = 0.05;  // seconds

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

    using AudioSource::start;
    AudioFormat start(const AudioCapture& what, ChunkHandler onChunk,
                      ChangeHandler onChange) override {
        if (m_loop) throw std::logic_error("an audio source is started once");
        m_onChunk = std::move(onChunk);
        m_onChange = std::move(onChange);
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
        dropStream();
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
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
        m_monitor = what.kind == AudioCapture::Kind::outputMonitor;
        if (m_monitor) {
            const std::string sink = defaultName(false);
            if (sink.empty()) throw NoAudioSource("no audio output");
            const std::optional<OutputFacts> output = outputFacts(sink);
            if (!output) throw NoAudioSource("no audio output");
            m_sink = sink;
            source.name = output->monitor;
            source.spec = monitorSpec();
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

        m_channels = source.spec.channels;
        m_rate = static_cast<int>(source.spec.rate);
        if (!connectStream(source.name, source.spec, source.map))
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
        if (m_monitor) {
            // A new default output is told as a change of the server.
            pa_context_set_subscribe_callback(m_context, &PulseAudioSource::onServerEvent, this);
            if (pa_operation* op =
                    pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                pa_operation_unref(op);
        }
        m_running = true;
    }

    static pa_sample_spec monitorSpec() {
        return {PA_SAMPLE_FLOAT32LE, kMonitorRate, kMonitorChannels};
    }

    // A new stream recording `source`, in place of any earlier one; false when it cannot be made
    // or connected. Under the loop's lock.
    bool connectStream(const std::string& source, const pa_sample_spec& spec,
                       const pa_channel_map& map) {
        dropStream();
        m_stream = pa_stream_new(m_context, "Mirvo recording", &spec, &map);
        if (!m_stream) return false;
        pa_stream_set_state_callback(m_stream, &PulseAudioSource::onStreamState, this);
        pa_stream_set_read_callback(m_stream, &PulseAudioSource::onRead, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &spec));
        // The server never moves the stream by itself: a microphone that goes away ends the
        // narration rather than recording another input, and the system audio moves itself.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                           PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
        return pa_stream_connect_record(m_stream, source.c_str(), &attr, flags) >= 0;
    }

    // Under the loop's lock, or with the loop stopped.
    void dropStream() {
        if (!m_stream) return;
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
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

    struct OutputFacts {
        std::string monitor, description;
    };
    static std::optional<OutputFacts> outputFactsOf(const pa_sink_info* info) {
        if (!info || !info->monitor_source_name) return std::nullopt;
        return OutputFacts{info->monitor_source_name,
                           info->description ? info->description : info->name};
    }

    std::optional<OutputFacts> outputFacts(const std::string& sink) {
        struct Ask {
            pa_threaded_mainloop* loop;
            std::optional<OutputFacts> facts;
            bool done = false;
        } ask{m_loop, {}};
        pa_operation* op = pa_context_get_sink_info_by_name(
            m_context, sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* a = static_cast<Ask*>(data);
                if (!a->facts) a->facts = outputFactsOf(info);
                if (eol != 0) {
                    a->done = true;
                    pa_threaded_mainloop_signal(a->loop, 0);
                }
            },
            &ask);
        await(op, ask.done);
        return ask.facts;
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

    // The rest runs on the loop's thread, with its lock held. Once the start has returned, a
    // change is told rather than thrown, and the loop must not be waited on.

    static void onContextState(pa_context* context, void* data) {
        auto* self = static_cast<PulseAudioSource*>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        if (self->m_running && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            self->end(std::string("lost the audio server: ") +
                      pa_strerror(pa_context_errno(context)));
    }

    static void onStreamState(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseAudioSource*>(data);
        pa_threaded_mainloop_signal(self->m_loop, 0);
        if (!self->m_running || PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return;
        if (!self->m_monitor) return self->end("the input went away");
        // The output went: the default one (if any) takes over.
        self->dropStream();
        self->followDefaultOutput();
    }

    static void onServerEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t,
                              void* data) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
            static_cast<PulseAudioSource*>(data)->followDefaultOutput();
    }

    // Asks which output is the default now and records its monitor when that is not the one
    // being recorded; a stream lost without a default output to go on with ends.
    void followDefaultOutput() {
        if (m_ended) return;
        pa_operation* op = pa_context_get_server_info(
            m_context,
            [](pa_context* context, const pa_server_info* info, void* data) {
                auto* self = static_cast<PulseAudioSource*>(data);
                const std::string sink =
                    info && info->default_sink_name ? info->default_sink_name : "";
                if (sink.empty() || (sink == self->m_sink && self->m_stream)) {
                    if (!self->m_stream) self->end("no audio output");
                    return;
                }
                pa_operation* next = pa_context_get_sink_info_by_name(
                    context, sink.c_str(), &PulseAudioSource::onDefaultOutput, self);
                if (next)
                    pa_operation_unref(next);
                else if (!self->m_stream)
                    self->end("no audio output");
            },
            this);
        if (op)
            pa_operation_unref(op);
        else
            end(std::string("lost the audio server: ") + pa_strerror(pa_context_errno(m_context)));
    }

    static void onDefaultOutput(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* self = static_cast<PulseAudioSource*>(data);
        if (self->m_ended) return;
        if (eol != 0) {
            // The output went again before it could be asked about.
            if (!self->m_stream) self->end("no audio output");
            return;
        }
        const std::optional<OutputFacts> output = outputFactsOf(info);
        // Two changes in a row may both ask: the first answer has moved the stream already.
        if (!output || (info->name == self->m_sink && self->m_stream)) return;
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        if (!self->connectStream(output->monitor, monitorSpec(), map)) {
            self->dropStream();
            return self->end("cannot record from " + output->monitor + ": " +
                             pa_strerror(pa_context_errno(self->m_context)));
        }
        // The same output again (its stream was lost) is no switch to tell of.
        const bool other = info->name != self->m_sink;
        self->m_sink = info->name;
        if (other && self->m_onChange)
            self->m_onChange(
                {AudioStreamChange::Kind::switched, output->description, hostTimeSeconds()});
    }

    // The stream is over for good: said once, and nothing more is recorded.
    void end(const std::string& why) {
        if (m_ended) return;
        m_ended = true;
        dropStream();
        if (m_onChange) m_onChange({AudioStreamChange::Kind::ended, why, hostTimeSeconds()});
    }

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
            const std::size_t frames = size / frameBytes;
            const double duration = double(frames) / self->m_rate;
            // A hole (no bytes) is a stretch the server lost: silence keeps its place.
            if (frames > 0)
                self->deliver(static_cast<const float*>(bytes), frames,
                              now - duration - double(latency) * 1e-6);
            pa_stream_drop(stream);
        }
    }

    // Hands on `frames` frames (null: silence), first put where the samples so far end: a chunk
    // stamped well after that comes after a stretch the stream lost (a suspended device, the move
    // to another output), which becomes silence too.
    void deliver(const float* samples, std::size_t frames, double hostTime) {
        if (m_end && hostTime - *m_end > kLeastGap) {
            const auto missing =
                static_cast<std::size_t>(std::llround((hostTime - *m_end) * m_rate));
            deliverSilence(missing, *m_end);
        }
        if (!m_end) m_end = hostTime;
        if (samples) {
            m_onChunk({samples, frames, m_channels, m_rate, hostTime});
            *m_end += double(frames) / m_rate;
        } else {
            deliverSilence(frames, hostTime);
        }
    }

    void deliverSilence(std::size_t frames, double hostTime) {
        // In pieces of at most a second: a long stretch needs no buffer of its length.
        const auto piece = static_cast<std::size_t>(m_rate);
        if (m_silence.empty()) m_silence.assign(piece * static_cast<std::size_t>(m_channels), 0.f);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(piece, frames - done);
            m_onChunk({m_silence.data(), n, m_channels, m_rate, hostTime + double(done) / m_rate});
            done += n;
        }
        *m_end = std::max(*m_end, hostTime + double(frames) / m_rate);
    }

    ChunkHandler m_onChunk;
    ChangeHandler m_onChange;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;  // none once ended
    int m_channels = 0;
    int m_rate = 0;
    bool m_monitor = false;        // records the default output's monitor
    std::string m_sink;            // the output whose monitor is recorded
    bool m_running = false;        // started: changes are told from here on
    bool m_ended = false;          // the stream ended for good
    std::optional<double> m_end;   // host time at which the samples handed on so far end
    std::vector<float> m_silence;  // a second of it
};

}  // namespace

std::unique_ptr<AudioSource> makePulseAudioSource() {
    return std::make_unique<PulseAudioSource>();
}

}  // namespace mirvo::platform
