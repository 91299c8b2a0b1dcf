// The module's operator new and delete, on the browser's allocator.
#include "platform/host-allocator.h"

#include <new>

void* operator new(size_t size) {
    return moz_xmalloc(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return moz_malloc(size);
}

void operator delete(void* block) noexcept {
    moz_free(block);
}

void operator delete(void* block, size_t) noexcept {
    moz_free(block);
}

void* operator new[](size_t size) {
    return moz_xmalloc(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return moz_malloc(size);
}

void operator delete[](void* block) noexcept {
    moz_free(block);
}

void operator delete[](void* block, size_t) noexcept {
    moz_free(block);
}
