// The per-thread slots.
#include "portable/base/kel-tls.h"

#include <memory>
#include <vector>

#include "tests/support/assert-recorder.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/test.h"

TEST_CASE("every thread has slots of its own, which start out null") {
    constexpr KelTlsSlot kLast = KelTlsSlot::LastReportedException;
    AssertRecorder asserts;
    int mine, theirs;
    SetLastError(ERROR_ACCESS_DENIED);
    g_kelTls.SetSlot(kLast, &mine);

    void* before = &theirs;
    void* after = nullptr;
    OnAnotherThread([&] {
        before = g_kelTls.GetSlot(kLast);
        g_kelTls.SetSlot(kLast, &theirs);
        after = g_kelTls.GetSlot(kLast);
    });
    CHECK(before == nullptr);
    CHECK(after == &theirs);
    CHECK(g_kelTls.GetSlot(kLast) == &mine);
    CHECK(g_kelTls.GetSlot(KelTlsSlot::LastSeenException) == nullptr);

    g_kelTls.FreeBlock();
    CHECK(g_kelTls.GetSlot(kLast) == nullptr);
    CHECK(asserts.Take() == "");
}

TEST_CASE("storage that got no index reports each use and holds nothing") {
    AssertRecorder asserts;
    std::vector<DWORD> taken;
    for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(index);
    auto storage = std::make_unique<CKelTls>(kKelTlsSlotCount);
    for (const DWORD index : taken)
        TlsFree(index);

    storage->SetSlot(KelTlsSlot::UnloadAbortEvent, &taken);
    CHECK(storage->GetSlot(KelTlsSlot::UnloadAbortEvent) == nullptr);
    CHECK(asserts.Take() == "kel-tls:17! kel-tls:75! kel-tls:53!");

    AssertRecorder throwing(AssertRecorder::OnFatal::Throw);
    storage.reset();
    CHECK(throwing.Take() == "kel-tls:24!");
}
