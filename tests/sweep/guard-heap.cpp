// A heap whose every block ends at an inaccessible page, so that the first byte of an overrun faults.
// The linker puts it in the place of the runtime's and the browser's allocators.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

extern "C" {
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kArenaSize = 256 << 20;
constexpr size_t kLargestBlock = 64 << 20;
constexpr size_t kLargestAlignment = 8;
constexpr int kFreshByte = 0xCD;
constexpr int kFreedByte = 0xDD;

// A slot is a power of two of pages and a guard page. It is described under the number of its block's first page.
struct Slot {
    char* guard;
    size_t size;
    bool inUse;
};

struct FreeSlot {
    FreeSlot* next;
};

char* g_arena;
size_t g_arenaUsed;
Slot g_slots[kArenaSize / kPage];
FreeSlot* g_freeSlots[32];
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

// Returns the slot's guard page.
char* TakeSlot(int sizeClass) {
    const size_t bytes = kPage << sizeClass;
    if (FreeSlot* slot = g_freeSlots[sizeClass]) {
        g_freeSlots[sizeClass] = slot->next;
        return reinterpret_cast<char*>(slot) + bytes;
    }
    if (!g_arena)
        g_arena = static_cast<char*>(VirtualAlloc(nullptr, kArenaSize, MEM_RESERVE, PAGE_NOACCESS));
    if (!g_arena || bytes + kPage > kArenaSize - g_arenaUsed ||
        !VirtualAlloc(g_arena + g_arenaUsed, bytes, MEM_COMMIT, PAGE_READWRITE))
        return nullptr;
    g_arenaUsed += bytes + kPage;
    return g_arena + g_arenaUsed - kPage;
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
    SlotOf(guard - size) = {guard, size, true};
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
    memset(block, kFreedByte, slot.size);
    const int sizeClass = ClassOf(slot.size);
    auto* freed = reinterpret_cast<FreeSlot*>(slot.guard - (kPage << sizeClass));
    freed->next = g_freeSlots[sizeClass];
    g_freeSlots[sizeClass] = freed;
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
