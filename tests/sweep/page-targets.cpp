// What a web page controls: the list of its fields.
#include "bridge/dom/element-collection.h"
#include "tests/sweep/sweep.h"

namespace {

bool FeedFieldList(const std::string& input) {
    CKelComPtr<IHTMLElementCollection> elements;
    if (!TwBuildElementCollection(Widen(input), elements))
        return false;
    LONG count = 0;
    SweepRequire(elements->get_length(&count) == S_OK && count > 0, "a collection that was built has elements");
    for (LONG index = 0; index < count; ++index) {
        CKelComPtr<IDispatch> element;
        CKelComPtr<IHTMLInputElement> field;
        CComBSTR value;
        SweepRequire(elements->item(CComVariant(index), CComVariant(), element.Put()) == S_OK &&
                         element.QueryInterface(field) == S_OK && field->get_value(value.Put()) == S_OK,
                     "every element can be read");
    }
    return true;
}

const SweepTarget kFieldList(
    "field-list",
    {R"({"fields":[{"sTagName":"input","sName":"u\u00e9\ud83d\ude00","sType":"text","sValue":"a\n","bInvisibleButCanChange":false}]})",
     "({fields: [{sTagName: select, sName: 'b', sValue: -1.5e3},, new Date(1, [2]), {sTagName: 'textarea'}]\n})"},
    {"{", "}", "[", "]", "(", ")", ",", ":", "'", "new ", "null", "true", "\\u", "\\ud800", "e+", ".",
     "\"fields\":", "sTagName:"},
    FeedFieldList);

}  // namespace
