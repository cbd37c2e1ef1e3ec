#pragma once
// Writes an animated GIF that loops for ever, from two passes over the same pictures: the first
// gathers their colours into one palette of up to 256 entries, the second maps each picture onto
// that palette (with error-diffusion dithering) and writes it as the next frame. The first
// picture fixes the GIF's size; every later picture must have it. One thread at a time.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace mirvo::platform {

class GifEncoder {
  public:
    // Frame i is shown from i / fps seconds on, rounded to the nearest hundredth (GIF delays are
    // whole hundredths of a second: at 12 fps the delays run 0.08, 0.09, 0.08, 0.08, 0.09 s, ...
    // and n frames last n / fps seconds within half a hundredth); every frame for at least one
    // hundredth. Nothing is written before beginFrames(). Throws std::invalid_argument unless
    // fps > 0.
    GifEncoder(const std::filesystem::path& file, double fps);
    ~GifEncoder();
    GifEncoder(GifEncoder&&) noexcept;
    GifEncoder& operator=(GifEncoder&&) noexcept;

    // First pass: adds a picture's colours to the palette. Pictures are taken as opaque, in both
    // passes: a translucent pixel keeps its own colour and loses its transparency.
    void addToPalette(const QImage& image);
    // Ends the first pass, then creates the file (replacing one there) and starts the second.
    // Throws MediaError naming the file; std::logic_error when no picture was added.
    void beginFrames();
    // Second pass: appends a picture as the next frame. Throws MediaError naming the file.
    void append(const QImage& image);
    // Writes what is still held and the end of the file, and closes it. A destroyed encoder that
    // was not finished leaves an unfinished file behind (the caller deletes it).
    void finish();

    // The GIF's size: that of the first picture, empty before it.
    QSize size() const;
    // How long frame `index` (counted from 0) is shown, in hundredths of a second.
    int frameDelay(std::int64_t index) const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::platform
