// A DLL with OpenSSL inside leaves its host as it found it.
#include <vector>

#include "portable/base/kel-base.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/peer-environment.h"
#include "tests/support/test.h"

namespace {

constexpr wchar_t kModuleName[] = L"tls-client.dll";

bool LoadFetchAndUnload(int port) {
    const CKelModule module(LoadLibraryW(kModuleName));
    auto* const fetch = module.GetProc<bool(int)>("FetchGreeting");
    return fetch && fetch(port);
}

size_t CountFreeThreadSlots() {
    std::vector<DWORD> slots;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        slots.push_back(slot);
    for (const DWORD slot : slots)
        TlsFree(slot);
    return slots.size();
}

}  // namespace

TEST_CASE("the DLL unloads after TLS, gives back its thread slots and can be loaded again") {
    const int port = PeerPort("APACHE_TLS_PORT");
    CHECK(LoadFetchAndUnload(port));
    CHECK(GetModuleHandleW(kModuleName) == nullptr);

    // This thread ends after the DLL has gone, and must not be called back then.
    const size_t freeSlots = CountFreeThreadSlots();
    bool fetched = false;
    OnAnotherThread([&] { fetched = LoadFetchAndUnload(port); });
    CHECK(fetched);
    CHECK(GetModuleHandleW(kModuleName) == nullptr);
    CHECK(CountFreeThreadSlots() == freeSlots);
}
