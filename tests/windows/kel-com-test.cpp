// OLE initialisation and objects made from a DLL.
#include "windows/KelCom.h"

#include "portable/text/kel-string-util.h"
#include "tests/modules/sample-module.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/built-file.h"
#include "tests/support/test.h"

namespace {

HRESULT Create(const std::wstring& path, SampleClass kind, IUnknown*& object, HMODULE& module) {
    CLSID classId{};
    classId.Data1 = static_cast<unsigned long>(kind);
    return KelCreateObjectFromDll(path.c_str(), classId, IID_IUnknown, reinterpret_cast<void**>(&object), module);
}

}  // namespace

TEST_CASE("a created object keeps its module, loaded once, and the factory is released") {
    HMODULE module = nullptr;
    for (int round = 0; round < 2; ++round) {
        IUnknown* object = nullptr;
        REQUIRE(Create(BuiltFile(L"sample-module.dll"), SampleClass::Works, object, module) == S_OK);
        CHECK(object->Release() == 0);
    }
    CHECK(FreeLibrary(module));
    CHECK_FALSE(GetModuleHandleW(L"sample-module.dll"));
}

TEST_CASE("a failed creation unloads the module, but only after its factory is released") {
    const std::wstring sample = BuiltFile(L"sample-module.dll");
    const struct {
        std::wstring path;
        SampleClass kind;
        HRESULT result;
    } cases[] = {
        {BuiltFile(L"missing.dll"), SampleClass::Works, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {L"lz32.dll", SampleClass::Works, E_FAIL},
        {sample, SampleClass::Unknown, CLASS_E_CLASSNOTAVAILABLE},
        {sample, SampleClass::NullFactory, E_FAIL},
        {sample, SampleClass::CreationFails, E_OUTOFMEMORY},
        {sample, SampleClass::NullObject, E_FAIL},
    };
    for (const auto& c : cases) {
        IUnknown* object = nullptr;
        HMODULE module = nullptr;
        CHECK(Create(c.path, c.kind, object, module) == c.result);
        CHECK_FALSE(module);
        CHECK_FALSE(GetModuleHandleW(c.path.c_str()));
    }
}

TEST_CASE("the OLE holder leaves the thread as it found it") {
    CKelString error;
    {
        AssertRecorder asserts;
        CKelOleInit ole;
        CHECK(ole.Init(error));
        CHECK(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == RPC_E_CHANGED_MODE);
        CHECK(ole.Init(error));
        CHECK(asserts.Take() == "KelCom:31");
    }
    REQUIRE(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK);
    CHECK_FALSE(CKelOleInit().Init(error));
    CHECK(error == L"Cannot init OLE: " + KelGetErrorText(RPC_E_CHANGED_MODE));
    CoUninitialize();
}
