#pragma once
// Forward real-to-complex FFT of a fixed size over libavutil's av_tx. The input and output
// buffers are owned here and reused by every transform. Not thread-safe: one object per thread.
#include <complex>
#include <cstddef>
#include <memory>
#include <span>

struct AVTXContext;

namespace mirvo::platform {

class RealFft {
  public:
    // Throws MediaError when av_tx cannot make a real transform of this many points.
    explicit RealFft(int size);
    ~RealFft();
    RealFft(RealFft&&) noexcept;
    RealFft& operator=(RealFft&&) noexcept;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const noexcept { return m_size; }
    // size() samples to fill before forward().
    std::span<float> input() noexcept;
    // Transforms input() into size() / 2 + 1 bins, unscaled: X_k = sum_n x[n] e^(-2 pi i k n / N).
    // The span stays valid until the next call.
    std::span<const std::complex<float>> forward() noexcept;

  private:
    struct ContextFree {
        void operator()(AVTXContext* p) const noexcept;
    };
    struct AlignedFree {
        void operator()(void* p) const noexcept;
    };
    using TransformFn = void (*)(AVTXContext*, void*, void*, std::ptrdiff_t);

    int m_size = 0;
    std::unique_ptr<AVTXContext, ContextFree> m_context;
    TransformFn m_transform = nullptr;
    std::unique_ptr<float[], AlignedFree> m_in;
    std::unique_ptr<std::complex<float>[], AlignedFree> m_out;
};

}  // namespace mirvo::platform
