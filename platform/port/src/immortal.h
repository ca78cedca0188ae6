// Process-wide objects that are built on first use and never destroyed: the driver's threads and
// other libraries' static destructors may still call in while the process exits. Built in static
// storage, so first use cannot fail for want of memory.
#ifndef ZPORT_SRC_IMMORTAL_H
#define ZPORT_SRC_IMMORTAL_H

#include <new>

namespace zport::detail {

template <class T>
T& immortal() noexcept {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* const instance = ::new (static_cast<void*>(storage)) T();
    return *instance;
}

}  // namespace zport::detail

#endif
