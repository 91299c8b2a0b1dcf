// Form fields built from the page script's field list.
#include "bridge/dom/element-collection.h"

#include "bridge/tw-engine-interfaces.h"
#include "tests/bridge/dom/com-text.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/scarce-address-space.h"

namespace {

constexpr wchar_t kPage[] =
    LR"({"fields": [
    {"sTagName": "input", "sName": "user", "sType": "text", "sValue": "J\u00fcrgen", "bInvisibleButCanChange": false},
    {"sTagName": "INPUT"}, {sTagName: button },
    {sTagName: select, sName: land, sType: "select-one", sValue: 7, other: [1]},
    {"sTagName": "textarea", "sValue": "a\nb"},
    {"sTagName": "input", "sType": "password"}]})";

CKelComPtr<IHTMLElementCollection> BuildPage() {
    CKelComPtr<IHTMLElementCollection> all;
    REQUIRE(TwBuildElementCollection(kPage, all));
    return all;
}

CKelComPtr<IDispatch> ItemOf(IHTMLElementCollection* collection, LONG position) {
    CKelComPtr<IDispatch> element;
    REQUIRE(collection->item(CComVariant(position), CComVariant(), element.Put()) == S_OK);
    return element;
}

template <class Field>
std::wstring FieldText(IDispatch* element) {
    const auto field = Query<Field>(element);
    CHECK(Get(field, &Field::get_disabled) == VARIANT_FALSE);
    return Get(field, &Field::get_name) + L"," + Get(field, &Field::get_type) + L"," + Get(field, &Field::get_value);
}

// Each element as "index:tag(name,type,value)".
std::wstring Describe(IHTMLElementCollection* collection) {
    std::wstring text;
    for (LONG i = 0; i < Get(collection, &IHTMLElementCollection::get_length); ++i) {
        const auto element = Query<IHTMLElement>(ItemOf(collection, i));
        text += std::to_wstring(Get(element, &IHTMLElement::get_sourceIndex)) + L":" +
                Get(element, &IHTMLElement::get_tagName) + L"(" + FieldText<IHTMLInputElement>(element) + L")";
    }
    return text;
}

}  // namespace

TEST_CASE("inputs, text areas and selects are kept in order, and other tags are skipped") {
    CHECK(Describe(BuildPage()) ==
          L"0:input(user,text,J\u00fcrgen)1:select(land,select-one,)2:textarea(,,a\nb)3:input(,password,)");
}

TEST_CASE("no field list is fatal, and one without fields leaves the collection alone") {
    const struct {
        std::wstring text;
        const char* reports;
    } cases[] = {
        {L"", "ie-dom-impl:158"},
        {L"{\"fields\": [{\"sTagName\": \"input\"}", "ie-dom-impl:158"},
        {L"{fields:" + std::wstring(100000, L'['), "ie-dom-impl:158"},
        {L"[{fields: []}]", "ie-dom-impl:164"},
        {L"\"fields\"", "ie-dom-impl:164"},
        {L"new Page({fields: []}) ", "ie-dom-impl:164"},
        {L"{}", "ie-dom-impl:164"},
        {L"{fields: 1}", "ie-dom-impl:164"},
        {L"{fields: {sTagName: 'input'}}", "ie-dom-impl:164"},
        {L"{fields: new Array({sTagName: 'input'})}", "ie-dom-impl:164"},
        {L"{fields: []}", ""},
        {L"{fields: [{sTagName: 'a'}, {bInvisibleButCanChange: true}]}", ""},
        {L"{fields: [1, 'input']}", "ie-dom-impl:186 ie-dom-impl:186"},
        {L"{fields: [[{sTagName: 'input'}], new Field(1)]}", "ie-dom-impl:186 ie-dom-impl:186"},
        {L"{fields: [null, {sTagName: ['input'], sName: {}}]}", "ie-dom-impl:186 ie-dom-impl:186"},
    };
    AssertRecorder recorder;
    const auto before = BuildPage();
    for (const auto& c : cases) {
        CAPTURE(c.text.substr(0, 60));
        auto collection = before;
        CHECK_FALSE(TwBuildElementCollection(c.text.c_str(), collection));
        CHECK(collection.Get() == before.Get());
        CHECK(recorder.Take() == c.reports);
    }
}

TEST_CASE("a field list that memory cannot hold builds nothing at once, and the log says why") {
    const CKelString page = L"{fields: [{sTagName: 'input', sValue: '" + CKelString(L'x', 8 << 20) + L"'}]}";
    AssertRecorder recorder;
    const auto before = BuildPage();
    auto collection = before;
    {
        // Room for the reader's two copies of the list and a quarter of another, where the value grows.
        const ScarceAddressSpace scarce(page.GetLength() * sizeof(wchar_t) * 9 / 4);
        CHECK_FALSE(TwBuildElementCollection(page, collection));
    }
    CHECK(collection.Get() == before.Get());
    CHECK(recorder.Take() == "kel-string:1118 ie-dom-impl:158");
}

TEST_CASE("an element answers alike through its five interfaces, and outlives its collection") {
    const auto element = ItemOf(BuildPage(), 1);
    CHECK(FieldText<IHTMLTextAreaElement>(element) == L"land,select-one,");
    CHECK(FieldText<IHTMLSelectElement>(element) == L"land,select-one,");
    CHECK(Query<IUnknown>(Query<IHTMLElement2>(element)).Get() == element.Get());
    CHECK_FALSE(Query<IDispatch>(element));
    CHECK_FALSE(Query<IMozPromptDialogListener>(element));

    const auto input = Query<IHTMLInputElement>(element);
    CHECK(Get(input, &IHTMLInputElement::get_maxLength) == -1);
    CHECK(Get(input, &IHTMLInputElement::get_readOnly) == VARIANT_FALSE);
    CHECK(input->get_value(nullptr) == E_POINTER);
    CHECK(input->put_value(CComBSTR(L"x")) == E_NOTIMPL);
}

TEST_CASE("tags shares the elements of one tag, named in any case") {
    const auto all = BuildPage();
    CKelComPtr<IDispatch> found;
    REQUIRE(all->tags(CComVariant(L"INPUT"), found.Put()) == S_OK);
    const auto inputs = Query<IHTMLElementCollection>(found);
    CHECK(Describe(inputs) == L"0:input(user,text,J\u00fcrgen)3:input(,password,)");
    CHECK(ItemOf(inputs, 1).Get() == ItemOf(all, 3).Get());
    REQUIRE(all->tags(CComVariant(L"button"), found.Put()) == S_OK);
    CHECK(Describe(Query<IHTMLElementCollection>(found)) == L"");
}

TEST_CASE("a collection refuses bad arguments") {
    const auto all = BuildPage();
    const CComVariant none;
    CKelComPtr<IDispatch> found;
    for (const CComVariant& position : {CComVariant(-1), CComVariant(4), CComVariant(L"user"), CComVariant()})
        CHECK(all->item(position, none, found.Put()) == E_INVALIDARG);
    CHECK(all->tags(CComVariant(0), found.Put()) == E_INVALIDARG);
    CHECK(all->item(CComVariant(0), none, nullptr) == E_POINTER);
    CHECK(all->tags(CComVariant(L"input"), nullptr) == E_POINTER);
    CHECK(all->get_length(nullptr) == E_POINTER);
}

TEST_CASE("a getter is reached by name through the type library") {
    const auto input = Query<IHTMLInputElement>(ItemOf(BuildPage(), 0));
    const CComBSTR name(L"name");
    BSTR names[] = {name};
    DISPID member;
    REQUIRE(input->GetIDsOfNames(IID_NULL, names, 1, 0, &member) == S_OK);
    DISPPARAMS none = {};
    CComVariant value;
    CHECK(input->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr) == S_OK);
    CHECK(TextOf(value) == L"user");
}
