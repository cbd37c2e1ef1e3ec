#include "SourceReader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo {

namespace {

std::unique_ptr<platform::VideoDecoder> openVideo(const std::filesystem::path& file) {
    try {
        return std::make_unique<platform::VideoDecoder>(file);
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound())
            throw Error(1, "no video track in " + file.string());
        throw;
    }
}

}  // namespace

// The decoder on a thread of its own, a few frames ahead of the caller.
class SourceReader::Prefetch {
public:
    explicit Prefetch(std::unique_ptr<platform::VideoDecoder> decoder)
        : m_worker([this, d = std::move(decoder)] { run(*d); }) {}
    ~Prefetch() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    // The next frame in order, or nothing once the stream has ended.
    std::optional<platform::DecodedFrame> next() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty()) return std::nullopt;
        platform::DecodedFrame frame = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return frame;
    }

private:
    static constexpr std::size_t kAhead = 3;

    void run(platform::VideoDecoder& decoder) {
        for (;;) {
            std::optional<platform::DecodedFrame> frame;
            try {
                frame = decoder.next();
            } catch (const std::exception&) {
                // Out of memory for a picture ends the stream like a decoding error does.
            }
            std::unique_lock lock(m_mutex);
            if (!frame) {
                m_ended = true;
                m_changed.notify_all();
                return;
            }
            m_changed.wait(lock, [&] { return m_ready.size() < kAhead || m_stop; });
            if (m_stop) return;
            m_ready.push_back(std::move(*frame));
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<platform::DecodedFrame> m_ready;
    bool m_ended = false;
    bool m_stop = false;
    std::thread m_worker;  // last: started once everything it uses exists
};

SourceReader::SourceReader(const std::filesystem::path& file) {
    std::unique_ptr<platform::VideoDecoder> decoder = openVideo(file);
    m_size = decoder->size();
    m_decoder = std::make_unique<Prefetch>(std::move(decoder));
}

SourceReader::~SourceReader() = default;
SourceReader::SourceReader(SourceReader&&) noexcept = default;
SourceReader& SourceReader::operator=(SourceReader&&) noexcept = default;

std::optional<QImage> SourceReader::frame(double t) {
    for (;;) {
        if (!m_next) {
            // Once the stream has ended the prefetch answers at once with nothing: the last
            // frame stands for every later time.
            std::optional<platform::DecodedFrame> decoded = m_decoder->next();
            if (!decoded) return m_current;
            m_next = std::make_unique<platform::DecodedFrame>(std::move(*decoded));
        }
        // Held back for a later time, except that the first frame also answers earlier ones.
        if (m_next->time > t && m_current) return m_current;
        m_current = std::move(m_next->image);
        m_next.reset();
    }
}

QSize SourceReader::naturalSize() const {
    return m_size;
}

}  // namespace mirvo
