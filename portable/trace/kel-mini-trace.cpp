// The flight recorder's ring.
#include "portable/trace/kel-mini-trace.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/startup-order.h"
#include "portable/base/kel-lock.h"
#include "portable/text/kel-format.h"
#include "portable/trace/kel-trace.h"

namespace {

CKelCriticalSection g_csMiniTrace TW_STARTUP(MiniTraceSection);
wchar_t g_miniTraceRing[kKelMiniTraceUnits];
wchar_t* g_pMiniTraceWrite = nullptr;
bool g_bMiniTraceWrapped = false;

// Returns the entry's length, which may be the whole ring's.
int FormatEntry(wchar_t (&entry)[kKelMiniTraceUnits], const wchar_t* format, va_list args) {
    const int prefix = KelTraceLinePrefix(entry, kKelMiniTraceUnits);
    const int room = kKelMiniTraceUnits - prefix;
    const int written = KelVSPrintfW(entry + prefix, room, format, args);
    if (written < 0)
        return prefix + KelSPrintfW(entry + prefix, room, L"!!!badfmt2\n");
    if (written == room)
        std::copy_n(L"\n|", 2, std::end(entry) - 2);
    return prefix + written;
}

void AppendToRing(std::span<const wchar_t> units) {
    if (!g_pMiniTraceWrite)
        g_pMiniTraceWrite = g_miniTraceRing;
    for (const wchar_t unit : units) {
        if (g_pMiniTraceWrite == std::end(g_miniTraceRing)) {
            g_pMiniTraceWrite = g_miniTraceRing;
            g_bMiniTraceWrapped = true;
        }
        *g_pMiniTraceWrite++ = unit;
    }
}

}  // namespace

void KelMiniTrace(const wchar_t* shortFormat, const wchar_t* longFormat, ...) {
    wchar_t entry[kKelMiniTraceUnits];
    va_list args;
    va_start(args, longFormat);
    const int length = FormatEntry(entry, shortFormat, args);
    va_end(args);
    KelMiniTraceScramble(entry, length * sizeof(wchar_t));
    // Only now: a fault in an argument, or a stack that runs out on the way, would leave the lock held for ever, and a
    // crash report on another thread, which copies the ring, would wait for it.
    const CKelCriticalSectionLock lock(g_csMiniTrace);
    AppendToRing(std::span(entry, length));
}

int KelMiniTraceCopy(wchar_t* buffer, int size) {
    if (size <= 0)
        return 0;
    buffer[0] = 0;
    const CKelCriticalSectionLock lock(g_csMiniTrace);
    if (!g_pMiniTraceWrite)
        return 0;

    const int end = g_pMiniTraceWrite - g_miniTraceRing;
    const int count = std::min(g_bMiniTraceWrapped ? kKelMiniTraceUnits : end, size);
    const int start = end + kKelMiniTraceUnits - count;
    for (int i = 0; i < count; ++i)
        buffer[i] = g_miniTraceRing[(start + i) % kKelMiniTraceUnits];
    KelMiniTraceScramble(buffer, count * sizeof(wchar_t));
    return count;
}

// Swaps the halves of each byte, then each bit with its neighbour.
void KelMiniTraceScramble(void* bytes, int count) {
    for (uint8_t& byte : std::span(static_cast<uint8_t*>(bytes), std::max(count, 0))) {
        const int halvesSwapped = byte << 4 | byte >> 4;
        byte = static_cast<uint8_t>((halvesSwapped & 0x55) << 1 | (halvesSwapped & 0xAA) >> 1);
    }
}
