// The hash map against the standard library's.
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench.h"
#include "portable/collections/kel-map.h"

namespace {

constexpr int kKeyCount = 100000;

// Each map gets its keys in its own string type, made beforehand.
template <class Map, class Key>
void InsertAndLookUp(const std::vector<Key>& keys, int (*lookUp)(const Map&, const Key&)) {
    Map map;
    for (int i = 0; i < kKeyCount; ++i)
        map[keys[i]] = i;
    int found = 0;
    for (int i = 0; i < kKeyCount; ++i)
        found += lookUp(map, keys[i]) == i;
    BenchRequire(found == kKeyCount, "every key is found with its value");
}

void MeasureMap() {
    using Ours = CKelMap<CKelString, int>;
    using Yardstick = std::unordered_map<std::wstring, int>;
    std::vector<CKelString> ourKeys;
    std::vector<std::wstring> yardstickKeys;
    for (int i = 0; i < kKeyCount; ++i) {
        // Scattered, since consecutive numbers would fall into consecutive bins and flatter our hash.
        yardstickKeys.push_back(L"field-" + std::to_wstring(i * 2654435761u));
        ourKeys.emplace_back(yardstickKeys.back().c_str());
    }
    const auto ours = [](const Ours& map, const CKelString& key) { return map.Lookup(key)->value; };
    const auto yardstick = [](const Yardstick& map, const std::wstring& key) { return map.at(key); };
    ReportTimes(
        "CKelMap, 100,000 text keys / std::unordered_map", [&] { InsertAndLookUp(ourKeys, +ours); },
        [&] { InsertAndLookUp(yardstickKeys, +yardstick); }, 1.0);
}

const Bench kMap("map", MeasureMap);

}  // namespace
