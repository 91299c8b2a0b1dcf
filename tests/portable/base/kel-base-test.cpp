// The holders.
#include "portable/base/kel-base.h"

#include <vector>

#include "tests/support/assert-recorder.h"
#include "tests/support/counted-object.h"
#include "tests/support/test.h"

namespace {

std::vector<int> g_released;

void RecordRelease(int handle) {
    g_released.push_back(handle);
}

bool IsOpenHandle(HANDLE handle) {
    DWORD flags;
    return GetHandleInformation(handle, &flags);
}

}  // namespace

TEST_CASE("a holder releases each handle once, unless it was detached") {
    {
        CKelHolder<int, RecordRelease> first(1), second(2);
        first.Attach(1);
        CHECK(g_released.empty());
        first = std::move(second);
        *first.Put() = 3;
        CHECK(first.Detach() == 3);
        first.Attach(4);
    }
    CHECK(g_released == std::vector{1, 2, 4});
}

TEST_CASE("a COM pointer keeps its references balanced") {
    CountedObject object;
    int lastReleases = 0;
    CKelComPtr<IUnknown> holder(&object);
    object.onLastRelease = [&] {
        ++lastReleases;
        CHECK(holder.Get() == nullptr);
    };
    holder = &object;
    {
        CKelComPtr<IUnknown> copy = holder, queried, handedOut;
        CHECK(holder.QueryInterface(queried) == S_OK);
        CHECK(holder.CopyTo(handedOut.Put()) == S_OK);
        CHECK(object.references == 4);
        CHECK(holder.QueryInterface(IID_IClassFactory, queried) == E_NOINTERFACE);
        CHECK(queried.Get() == nullptr);
        CHECK(queried.QueryInterface(copy) == E_POINTER);
        CHECK(object.references == 2);
    }
    CHECK(lastReleases == 0);
    holder = nullptr;
    CHECK(lastReleases == 1);
}

TEST_CASE("a call through an empty COM pointer unwinds, even when the hook returns") {
    AssertRecorder asserts;
    const CKelComPtr<IUnknown> empty;
    CHECK_THROWS_AS(empty->AddRef(), CKelAssertException*);
    CHECK(asserts.Take() == "kel-base:1061!");
}

TEST_CASE("a kernel handle has two empty values and is not overwritten unnoticed") {
    AssertRecorder asserts;
    CKelHandle handle(INVALID_HANDLE_VALUE);
    CHECK_FALSE(static_cast<bool>(handle));
    CHECK_FALSE(handle.Close());
    CHECK(handle.Get() == nullptr);

    const HANDLE event = *& handle = CreateEventW(nullptr, false, false, nullptr);
    CHECK(asserts.Take() == "");
    CHECK(IsOpenHandle(event));
    (void)&handle;
    CHECK(asserts.Take() == "kel-base:827!");
    CHECK_FALSE(IsOpenHandle(event));
}

TEST_CASE("a GDI object that cannot be deleted stays held") {
    const auto bogus = reinterpret_cast<HBRUSH>(0x1234FFF0);
    CKelGdiHandle<HBRUSH> brush(bogus);
    CHECK_FALSE(brush.Free());
    CHECK(brush.Detach() == bogus);

    brush.Attach(CreateSolidBrush(0));
    CHECK(brush.Free());
    CHECK(brush.Get() == nullptr);
}

TEST_CASE("a heap block whose size would wrap is refused") {
    CKelHeapPtr<uint32_t> block;
    REQUIRE(block.Allocate(4));
    CHECK_FALSE(block.Allocate(0x40000001));
    CHECK(block.Get() == nullptr);
}

TEST_CASE("a count guard tells re-entry and counts down when an exception passes") {
    LONG counter = 0;
    try {
        const CKelCountGuard outer(counter), inner(counter);
        CHECK(outer.IsFirst());
        CHECK_FALSE(inner.IsFirst());
        throw CKelAssertException::Instance();
    } catch (CKelAssertException*) {
    }
    CHECK(counter == 0);
}
