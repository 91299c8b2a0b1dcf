// The JSON reader on a page's field list: against a library for strict JSON, and against itself on a tenth of it.
#include <nlohmann/json.hpp>
#include <string>

#include "bench/bench.h"
#include "portable/json/kel-json-reader.h"

namespace {

std::string FieldList(int count) {
    const char* const types[] = {"text", "password", "hidden", "checkbox"};
    std::string list = R"({"fields":[)";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        list += std::string(i ? "," : "") + R"({"sTagName":"INPUT","sName":"field_)" + number + R"(","sType":")" +
                types[i % 4] + R"(","sValue":"The \"value\" of field )" + number + R"(","bInvisibleButCanChange":)" +
                (i % 3 ? "false}" : "true}");
    }
    return list + "]}";
}

// Like the yardstick's, this work includes freeing the tree.
BenchWork ParseFields(int count) {
    return [count, list = CKelString(FieldList(count).c_str())] {
        CKelJsonPtr root;
        CKelJsonItems* fields = nullptr;
        CKelString text;
        BenchRequire(
            KelJsonParse(list, root, text) && root->GetArrayAt(L"fields", fields, false) && fields->GetCount() == count,
            "the tree has every field");
    };
}

// One field whose value is `count` units: the text between quotes, or the digits of a number.
BenchWork ParseValue(const wchar_t* quote, wchar_t unit, int count) {
    return [list = L"{fields: [{sValue: " + (quote + CKelString(unit, count) + quote) + L" }]}"] {
        CKelJsonPtr root;
        CKelString text;
        BenchRequire(KelJsonParse(list, root, text), "the value is read");
    };
}

void MeasureJson() {
    constexpr int kFields = 10000;
    constexpr int kRounds = 15;
    const auto yardstick = [list = FieldList(kFields)] {
        BenchRequire(nlohmann::json::parse(list).at("fields").size() == kFields, "the yardstick has every field");
    };
    ReportTimes("KelJsonParse, 10,000 fields / nlohmann::json", ParseFields(kFields), yardstick, 2.0, kRounds);
    ReportTimes("KelJsonParse, 10,000 fields / 1,000 fields", ParseFields(kFields), ParseFields(kFields / 10), 12.0,
                kRounds);

    constexpr int kUnits = 16000000;
    ReportTimes("KelJsonParse, a text of 16,000,000 units / 1,600,000", ParseValue(L"'", L'x', kUnits),
                ParseValue(L"'", L'x', kUnits / 10), 12.0);
    ReportTimes("KelJsonParse, a number of 16,000,000 digits / 1,600,000", ParseValue(L"", L'7', kUnits),
                ParseValue(L"", L'7', kUnits / 10), 12.0);
}

const Bench kJson("json", MeasureJson);

}  // namespace
