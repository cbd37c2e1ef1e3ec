#pragma once
// Private to platform/x11: a shared-memory segment that the X server writes grabs into, so that a
// picture crosses no socket. Marked for removal as soon as both sides have it, so that a crash
// cannot leak it. Used on its connection's thread.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

namespace mirvo::platform::x11 {

// Throws std::runtime_error unless the server offers MIT-SHM.
void requireShm(xcb_connection_t* c);

class ShmSegment {
  public:
    explicit ShmSegment(xcb_connection_t* c) : m_c(c) {}
    ~ShmSegment() { release(); }
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    // Makes room for at least `bytes`; keeps the segment when it is already large enough. Throws
    // std::runtime_error when the segment cannot be made or the server cannot attach it.
    void reserve(std::size_t bytes);

    xcb_shm_seg_t seg() const { return m_seg; }
    std::uint8_t* data() const { return m_address; }

  private:
    void release();

    xcb_connection_t* m_c;
    xcb_shm_seg_t m_seg = 0;
    std::uint8_t* m_address = nullptr;
    std::size_t m_size = 0;
};

}  // namespace mirvo::platform::x11
