#include "RealFft.h"

#include <cstdlib>
#include <new>
#include <string>

#include "MediaError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/tx.h>
}

namespace mirvo::platform {

namespace {

// av_tx wants buffers aligned for the widest vector unit it may use (AVX-512: 64 bytes).
constexpr std::size_t kAlignment = 64;

void* allocAligned(std::size_t bytes) {
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void RealFft::ContextFree::operator()(AVTXContext* p) const noexcept {
    av_tx_uninit(&p);
}
void RealFft::AlignedFree::operator()(void* p) const noexcept {
    std::free(p);
}

RealFft::RealFft(int size) : m_size(size) {
    const std::string context = "make a real FFT of " + std::to_string(size) + " points";
    if (size < 2 || size % 2 != 0) throw MediaError(AVERROR(EINVAL), context);
    const float scale = 1.0f;
    AVTXContext* raw = nullptr;
    av_tx_fn fn = nullptr;
    checkMedia(av_tx_init(&raw, &fn, AV_TX_FLOAT_RDFT, 0, size, &scale, 0), context);
    m_context.reset(raw);
    m_transform = fn;
    const auto bins = static_cast<std::size_t>(size / 2 + 1);
    m_in.reset(static_cast<float*>(allocAligned(sizeof(float) * static_cast<std::size_t>(size))));
    m_out.reset(
        static_cast<std::complex<float>*>(allocAligned(sizeof(std::complex<float>) * bins)));
    for (int i = 0; i < size; ++i) m_in[i] = 0.0f;
}

RealFft::~RealFft() = default;
RealFft::RealFft(RealFft&&) noexcept = default;
RealFft& RealFft::operator=(RealFft&&) noexcept = default;

std::span<float> RealFft::input() noexcept {
    return {m_in.get(), static_cast<std::size_t>(m_size)};
}

std::span<const std::complex<float>> RealFft::forward() noexcept {
    // std::complex<float> has the layout of AVComplexFloat; the stride is one real sample.
    m_transform(m_context.get(), m_out.get(), m_in.get(), sizeof(float));
    // FFmpeg 5.1 leaves the imaginary part of the Nyquist bin unwritten; for real input it is 0.
    m_out[static_cast<std::size_t>(m_size / 2)].imag(0.0f);
    return {m_out.get(), static_cast<std::size_t>(m_size / 2 + 1)};
}

}  // namespace mirvo::platform
