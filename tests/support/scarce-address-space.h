// Leaves the process little free address space, so that a large block cannot be had however much memory there is.
#pragma once

#include <windows.h>

#include <vector>

// For its life the free address space is reserved but one piece of `spare` bytes, where the heap must then take its
// larger blocks. The space is reserved by asking for it, since the system may answer from regions that it keeps.
// Reserved space holds no memory.
class ScarceAddressSpace {
public:
    explicit ScarceAddressSpace(size_t spare) {
        void* const kept = Reserve(spare);
        m_reserved.reserve(kMostReservations);
        for (size_t size = kLargestReservation; size >= kGranularity; size /= 2) {
            while (m_reserved.size() < kMostReservations) {
                void* const reserved = Reserve(size);
                if (!reserved)
                    break;
                m_reserved.push_back(reserved);
            }
        }
        if (kept)
            VirtualFree(kept, 0, MEM_RELEASE);
    }
    ~ScarceAddressSpace() {
        for (void* reserved : m_reserved)
            VirtualFree(reserved, 0, MEM_RELEASE);
    }
    ScarceAddressSpace(const ScarceAddressSpace&) = delete;
    ScarceAddressSpace& operator=(const ScarceAddressSpace&) = delete;

private:
    static constexpr size_t kGranularity = 64 * 1024;
    static constexpr size_t kLargestReservation = size_t{1} << 30;
    static constexpr size_t kMostReservations = 65536;

    static void* Reserve(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

    std::vector<void*> m_reserved;
};
