// A stand-in for the browser's allocator that counts its live blocks.
#include "standins/mozalloc/mozalloc.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/host-allocator.h"

namespace {

std::atomic<long> g_liveBlocks;

}  // namespace

void* moz_malloc(size_t size) {
    void* block = malloc(size);
    if (block)
        ++g_liveBlocks;
    return block;
}

void* moz_xmalloc(size_t size) {
    void* block = moz_malloc(size);
    if (!block)
        ExitProcess(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

void moz_free(void* block) {
    if (block)
        --g_liveBlocks;
    free(block);
}

long StandinLiveBlocks() {
    return g_liveBlocks;
}
