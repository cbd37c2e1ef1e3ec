#include "platform/x11/ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform::x11 {

void requireShm(xcb_connection_t* c) {
    if (!extensionPresent(c, &xcb_shm_id) ||
        !replyOf<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c),
                                                xcb_shm_query_version_reply))
        throw std::runtime_error("the X server has no MIT-SHM extension");
}

void ShmSegment::reserve(std::size_t bytes) {
    if (bytes <= m_size) return;
    release();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) throw std::runtime_error("cannot make a shared-memory segment for the grabs");
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        throw std::runtime_error("cannot map a shared-memory segment for the grabs");
    }
    const xcb_shm_seg_t seg = xcb_generate_id(m_c);
    xcb_generic_error_t* error = xcb_request_check(m_c, xcb_shm_attach_checked(m_c, seg, id, 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(address);
        throw std::runtime_error("the X server cannot attach shared memory (MIT-SHM)");
    }
    m_seg = seg;
    m_address = static_cast<std::uint8_t*>(address);
    m_size = bytes;
}

void ShmSegment::release() {
    if (!m_address) return;
    xcb_shm_detach(m_c, m_seg);
    xcb_flush(m_c);
    shmdt(m_address);
    m_address = nullptr;
    m_size = 0;
}

}  // namespace mirvo::platform::x11
