// The hash map against the standard library's.
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench.h"
#include "portable/collections/kel-map.h"

namespace {

constexpr int kKeyCount = 100000;

// Both maps do the same work on the same keys: each insert copies its key's text into a string of the map's own
// type, as a map filled from a page's texts does, and each look-up takes a key of that type made beforehand. Neither
// side may share a key that was made before the insert: ours would then count a reference where the yardstick copies
// onto the heap, since the keys are longer than its small-string buffer.
template <class Map, class Key>
void InsertAndLookUp(const std::vector<std::wstring>& texts, const std::vector<Key>& keys,
                     int (*lookUp)(const Map&, const Key&)) {
    Map map;
    for (int i = 0; i < kKeyCount; ++i)
        map[Key(texts[i].c_str())] = i;
    int found = 0;
    for (int i = 0; i < kKeyCount; ++i)
        found += lookUp(map, keys[i]) == i;
    BenchRequire(found == kKeyCount, "every key is found with its value");
}

void MeasureMap() {
    using Ours = CKelMap<CKelString, int>;
    using Yardstick = std::unordered_map<std::wstring, int>;
    std::vector<std::wstring> texts;
    std::vector<CKelString> ourKeys;
    for (int i = 0; i < kKeyCount; ++i) {
        // Scattered, since consecutive numbers would fall into consecutive bins and flatter our hash.
        texts.push_back(L"field-" + std::to_wstring(i * 2654435761u));
        ourKeys.emplace_back(texts.back().c_str());
    }
    const auto ours = [](const Ours& map, const CKelString& key) { return map.Lookup(key)->value; };
    const auto yardstick = [](const Yardstick& map, const std::wstring& key) { return map.at(key); };
    ReportTimes(
        "CKelMap, 100,000 text keys copied in / std::unordered_map", [&] { InsertAndLookUp(texts, ourKeys, +ours); },
        [&] { InsertAndLookUp(texts, texts, +yardstick); }, 1.0);
}

const Bench kMap("map", MeasureMap);

}  // namespace
