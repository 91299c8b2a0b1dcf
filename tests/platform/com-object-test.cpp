// The life of a COM object, the exception barrier, the holders and dispatch through a type library.
#include "platform/com-object.h"

#include <memory>

#include "platform/com-dispatch.h"
#include "platform/com-service-provider.h"
#include "tests/platform/com-fixtures.h"
#include "tests/support/test.h"

namespace {

class ThrowingProvider : public CComObjectRoot, public IServiceProviderImpl {
public:
    std::function<void()> raise;

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IServiceProvider>(this)}); }
    HRESULT FindService(REFGUID, REFIID, void*&) override {
        raise();
        return S_OK;
    }
};

}  // namespace

TEST_CASE("a query adds a reference, and a refusal leaves null") {
    const auto sink = Sink::Make(IID_IDispatch, {});
    CComRef<IUnknown> identity;
    CHECK(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Put())) == S_OK);
    CHECK(identity.Get() == sink.Get());
    void* refused = &refused;
    CHECK(sink->QueryInterface(IID_IStream, &refused) == E_NOINTERFACE);
    CHECK(refused == nullptr);
    CHECK(sink->QueryInterface(IID_IUnknown, nullptr) == E_POINTER);
    CHECK(ReferencesOf(sink.Get()) == 2);
}

TEST_CASE("an object that is held and throws during its teardown is destroyed once") {
    int teardowns = 0;
    const auto token = std::make_shared<int>();
    Sink* sink = Sink::Make(IID_IDispatch, {}).Detach();
    sink->onDestroy = [&, token] {
        ++teardowns;
        CComRef<Sink>{sink};
        throw &teardowns;
    };
    CHECK(sink->Release() == 0);
    CHECK(teardowns == 1);
    CHECK(token.use_count() == 1);
}

TEST_CASE("an exception ends a COM method with a failure") {
    const CComRef<ThrowingProvider> provider(CComObject<ThrowingProvider>::Create());
    void* object = &object;
    provider->raise = [&] { throw &object; };
    CHECK(provider->QueryService(IID_IUnknown, IID_IUnknown, &object) == E_FAIL);
    CHECK(object == nullptr);
    provider->raise = [] { throw std::bad_alloc(); };
    CHECK(provider->QueryService(IID_IUnknown, IID_IUnknown, &object) == E_OUTOFMEMORY);
    CHECK(provider->QueryService(IID_IUnknown, IID_IUnknown, nullptr) == E_POINTER);
}

TEST_CASE("a variant owns one reference, and moves only into a destination that it can clear") {
    const auto object = Sink::Make(IID_IDispatch, {});
    {
        CComVariant source(static_cast<IDispatch*>(object.Get()));
        VARIANT broken = {};
        broken.vt = VT_ILLEGALMASKED;
        CHECK(source.MoveTo(broken) == DISP_E_BADVARTYPE);
        CHECK(source.vt == VT_DISPATCH);

        CComVariant destination(static_cast<IDispatch*>(object.Get()));
        CHECK(ReferencesOf(object.Get()) == 3);
        CHECK(source.MoveTo(destination) == S_OK);
        CHECK(ReferencesOf(object.Get()) == 2);
    }
    CHECK(ReferencesOf(object.Get()) == 1);
}

TEST_CASE("without a type library, dispatch fails but for the count") {
    const auto object = Sink::Make(IID_IDispatch, {});
    UINT count = 0;
    CHECK(object->GetTypeInfoCount(&count) == S_OK);
    CHECK(count == 1);
    CComRef<ITypeInfo> info;
    CHECK(FAILED(object->GetTypeInfo(0, 0, info.Put())));
    CHECK(object->GetTypeInfo(1, 0, info.Put()) == DISP_E_BADINDEX);
    CComBSTR name(L"Invoke");
    BSTR names[] = {name};
    DISPID member;
    CHECK(FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &member)));
}
