// The hash map.
#include "portable/collections/kel-map.h"

#include <map>
#include <random>
#include <vector>

#include "portable/base/kel-base.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/counted-object.h"
#include "tests/support/test.h"

namespace {

template <class Value>
std::vector<int> KeysOf(const CKelMap<int, Value>& map) {
    std::vector<int> keys;
    for (auto* position = map.GetStartPosition(); position;)
        keys.push_back(map.GetNext(position)->key);
    return keys;
}

}  // namespace

TEST_CASE("a map agrees with std::map through growth and shrinking") {
    CKelMap<CKelString, int> map;
    std::map<std::wstring, int> expected;
    std::mt19937 random(1);
    for (const unsigned insertsInTen : {8, 0, 8}) {
        for (int step = 0; step < 2000; ++step) {
            const std::wstring key = std::to_wstring(random() % 500);
            if (random() % 10 < insertsInTen)
                REQUIRE(++map[key.c_str()] == ++expected[key]);
            else
                REQUIRE(map.RemoveKey(key.c_str()) == (expected.erase(key) == 1));
        }
        std::map<std::wstring, int> found;
        for (const auto& node : map)
            found[node.key.GetString()] += node.value;
        CHECK(found == expected);
        CHECK(map.GetCount() == expected.size());
    }
}

TEST_CASE("text keys are told apart by their text, not by their hash") {
    REQUIRE(KelHashStringA("ab") == KelHashStringA("bA"));
    CKelMap<CKelStringA, int> map;
    map.SetAt("ab", 1);
    map.SetAt(CKelStringA("bA"), 2);
    map.SetAt("ab", 3);
    CHECK(map.GetCount() == 2);
    CHECK(map.Lookup("AB") == nullptr);
    CHECK(map.Lookup("bA")->value == 2);
    CHECK(map.RemoveKey("bA"));
    CHECK(map.Lookup("ab")->value == 3);

    AssertRecorder asserts;
    map.SetAt("", 4);
    CHECK_FALSE(map.Lookup("\x01"));
    map.Lookup(static_cast<const char*>(nullptr));
    CHECK(asserts.Take() == "kel-string:3392");
}

TEST_CASE("iteration goes by bin and newest first, in a copy too, and a rehash reverses a chain") {
    CKelMap<int, int> map;
    for (const int key : {16, 1, 1 + 17 * 23, 17, 2})
        map[key] = 0;
    CHECK(KeysOf(map) == std::vector{17, 392, 1, 2, 16});
    CHECK(KeysOf(CKelMap(map)) == KeysOf(map));
    map.Rehash(23);
    CHECK(KeysOf(map) == std::vector{1, 392, 2, 16, 17});
}

TEST_CASE("the bin count follows the element count with hysteresis") {
    CKelMap<int, int> map;
    const struct {
        uint32_t count, bins;
    } steps[] = {{38, 17}, {39, 53}, {119, 53}, {120, 163}, {40, 163}, {39, 53}, {0, 53}, {120, 163}};
    for (const auto& step : steps) {
        while (map.GetCount() < step.count)
            map[map.GetCount()] = 0;
        while (map.GetCount() > step.count)
            REQUIRE(map.RemoveKey(map.GetCount() - 1));
        CHECK_MESSAGE(map.GetBinCount() == step.bins, step.count);
    }
    map.RemoveAll();
    CHECK(map.GetBinCount() == 163);
    CHECK(map.PickSize(13) == 17);
    CHECK(map.PickSize(14) == 23);
    CHECK(map.PickSize(12000000) == 16000000);
}

TEST_CASE("memory that cannot be had is reported and harms nothing") {
    AssertRecorder asserts;
    CKelMap<int, int> tooManyBins(1u << 30);
    tooManyBins[1] = 1;
    CHECK(tooManyBins.IsEmpty());
    CHECK(asserts.Take() == "kel-coll:2515");

    CKelMap<int, int> hugeBlocks(17, 0.75f, 0.25f, 2.25f, 1 << 28);
    CHECK(hugeBlocks.SetAt(1, 1) == nullptr);
    CHECK(asserts.Take() == "kel-coll:2734 kel-coll:2745");

    CKelMap<int, int> map;
    map[1] = 5;
    map.Rehash((1u << 30) + 1);
    CHECK(map[1] == 5);
    CHECK(asserts.Take() == "kel-coll:2980");
}

TEST_CASE("a value's release may use the map that it has left") {
    CountedObject leaving, neighbour, late;
    CKelMap<int, CKelComPtr<IUnknown>> map;
    map.SetAt(18, &neighbour);
    map.SetAt(1, &leaving);
    leaving.onLastRelease = [&] {
        CHECK((!map.Lookup(1) || map.Lookup(1)->value != &leaving));
        map.RemoveKey(18);
        map.RemoveAll();
        map.SetAt(2, &late);
    };
    SUBCASE("removed") {
        map.RemoveKey(1);
    }
    SUBCASE("replaced") {
        map.SetAt(1, nullptr);
    }
    SUBCASE("with all the others") {
        map.RemoveAll();
    }
    CHECK(KeysOf(map) == std::vector{2});
    CHECK(leaving.references + neighbour.references == 0);
    CHECK(late.references == 1);
}
