// A heap whose every block ends at an inaccessible page, so that the first byte of an overrun faults, and whose freed
// blocks are inaccessible until the arena runs short, so that the first use after a free faults too.
// The linker puts it in the place of the runtime's and the browser's allocators.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tests/sweep/sweep.h"

extern "C" {
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kArenaSize = size_t{512} << 20;
constexpr size_t kLargestBlock = 64 << 20;
constexpr size_t kLargestAlignment = 8;
constexpr int kFreshByte = 0xCD;

// A slot is a power of two of pages and a guard page. It is described under the number of its block's first page.
struct Slot {
    char* guard;
    size_t size;
    bool inUse;
    size_t serial;
};

// The freed slots of one size, oldest first. A freed slot holds no memory, so the queue's links are kept beside it.
struct FreeQueue {
    size_t oldest;
    size_t newest;
    size_t length;
};

// So many freed slots of a size stay inaccessible before the oldest is used again.
constexpr size_t kQuarantined = 2048;

constexpr size_t kNoSlot = SIZE_MAX;

char* g_arena;
size_t g_arenaUsed;
Slot g_slots[kArenaSize / kPage];
size_t g_nextFree[kArenaSize / kPage];
FreeQueue g_freeSlots[32];
size_t g_liveBlocks;
size_t g_serial;
SRWLOCK g_lock = SRWLOCK_INIT;

struct ArenaLock {
    ArenaLock() { AcquireSRWLockExclusive(&g_lock); }
    ~ArenaLock() { ReleaseSRWLockExclusive(&g_lock); }
};

int ClassOf(size_t size) {
    return std::bit_width((size - 1) / kPage);
}

bool IsOurs(const void* block) {
    return g_arena && reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(g_arena) < kArenaSize;
}

Slot& SlotOf(const void* block) {
    return g_slots[(static_cast<const char*>(block) - g_arena) / kPage];
}

size_t PageOf(const char* address) {
    return static_cast<size_t>(address - g_arena) / kPage;
}

void Enqueue(int sizeClass, char* start) {
    FreeQueue& queue = g_freeSlots[sizeClass];
    const size_t page = PageOf(start);
    ++queue.length;
    g_nextFree[page] = kNoSlot;
    if (queue.newest == kNoSlot)
        queue.oldest = page;
    else
        g_nextFree[queue.newest] = page;
    queue.newest = page;
}

// Returns the oldest freed slot's start, or null.
char* Dequeue(int sizeClass) {
    FreeQueue& queue = g_freeSlots[sizeClass];
    if (queue.oldest == kNoSlot)
        return nullptr;
    const size_t page = std::exchange(queue.oldest, g_nextFree[queue.oldest]);
    --queue.length;
    if (queue.oldest == kNoSlot)
        queue.newest = kNoSlot;
    return g_arena + page * kPage;
}

// Returns the slot's guard page. A freed slot is used again only once many others have been freed after it, or when
// the arena has no room left.
char* TakeSlot(int sizeClass) {
    const size_t bytes = kPage << sizeClass;
    if (!g_arena) {
        g_arena = static_cast<char*>(VirtualAlloc(nullptr, kArenaSize, MEM_RESERVE, PAGE_NOACCESS));
        for (FreeQueue& queue : g_freeSlots)
            queue = {kNoSlot, kNoSlot, 0};
    }
    if (!g_arena)
        return nullptr;
    char* start = g_freeSlots[sizeClass].length > kQuarantined ? Dequeue(sizeClass) : nullptr;
    if (!start && bytes + kPage <= kArenaSize - g_arenaUsed) {
        start = g_arena + g_arenaUsed;
        g_arenaUsed += bytes + kPage;
    }
    if (!start)
        start = Dequeue(sizeClass);
    return start && VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE) ? start + bytes : nullptr;
}

}  // namespace

extern "C" {

// A type's size is a multiple of its alignment, so a block that ends at the guard page is aligned for it.
void* __wrap_malloc(size_t size) {
    if (size == 0)
        size = kLargestAlignment;
    if (size > kLargestBlock)
        return nullptr;
    const ArenaLock lock;
    char* guard = TakeSlot(ClassOf(size));
    if (!guard)
        return nullptr;
    SlotOf(guard - size) = {guard, size, true, ++g_serial};
    ++g_liveBlocks;
    return memset(guard - size, kFreshByte, size);
}

void __wrap_free(void* block) {
    if (!IsOurs(block))
        return __real_free(block);
    const ArenaLock lock;
    Slot& slot = SlotOf(block);
    if (!slot.inUse || slot.guard - slot.size != block)
        __builtin_trap();
    slot.inUse = false;
    --g_liveBlocks;
    const int sizeClass = ClassOf(slot.size);
    char* start = slot.guard - (kPage << sizeClass);
    VirtualFree(start, kPage << sizeClass, MEM_DECOMMIT);
    Enqueue(sizeClass, start);
}

void* __wrap_calloc(size_t count, size_t size) {
    size_t total = 0;
    void* block = __builtin_mul_overflow(count, size, &total) ? nullptr : __wrap_malloc(total);
    return block ? memset(block, 0, total) : nullptr;
}

void* __wrap_realloc(void* block, size_t size) {
    if (block && !IsOurs(block))
        return __real_realloc(block, size);
    void* moved = __wrap_malloc(size);
    if (moved && block) {
        memcpy(moved, block, std::min(size, SlotOf(block).size));
        __wrap_free(block);
    }
    return moved;
}

void* __wrap_moz_malloc(size_t size) {
    return __wrap_malloc(size);
}

void* __wrap_moz_xmalloc(size_t size) {
    void* block = __wrap_malloc(size);
    if (!block)
        __builtin_trap();
    return block;
}

void __wrap_moz_free(void* block) {
    __wrap_free(block);
}
}

size_t SweepLiveBlocks() {
    const ArenaLock lock;
    return g_liveBlocks;
}

size_t SweepAllocations() {
    const ArenaLock lock;
    return g_serial;
}

void SweepPrintBlocksSince(size_t serial) {
    const ArenaLock lock;
    for (size_t page = 0; page < g_arenaUsed / kPage; ++page) {
        const Slot& slot = g_slots[page];
        if (!slot.inUse || slot.serial <= serial)
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(slot.guard - slot.size);
        printf("block %zu of %zu bytes:", slot.serial, slot.size);
        for (size_t i = 0; i < std::min<size_t>(slot.size, 48); ++i)
            printf(" %02x", bytes[i]);
        puts("");
    }
}
