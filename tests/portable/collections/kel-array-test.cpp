// The growable array.
#include "portable/collections/kel-array.h"

#include <string>
#include <vector>

#include "tests/support/assert-recorder.h"
#include "tests/support/counted-object.h"
#include "tests/support/test.h"

TEST_CASE("a full array grows by its step") {
    const struct {
        int32_t count, growBy, capacity;
    } cases[] = {{0, 0, 1}, {1, 0, 5}, {100, 0, 112}, {9000, 0, 10024}, {0, 16, 16}, {1000, 16, 1016}};
    for (const auto& c : cases) {
        CKelArray<uint8_t> array;
        REQUIRE(array.SetCount(c.count, c.growBy));
        CHECK(array.Add(7) == c.count);
        CHECK(array.GetCapacity() == c.capacity);
    }
}

TEST_CASE("plain elements keep their values in reused storage and are zero in new storage") {
    CKelArray<int> array;
    REQUIRE(array.SetCount(3));
    array[2] = 9;
    REQUIRE((array.SetCount(1) && array.SetCount(3)));
    CHECK(array[2] == 9);
    REQUIRE(array.SetCount(0));
    CHECK(array.GetData() == nullptr);
    REQUIRE(array.SetCount(3));
    CHECK(array[2] == 0);
}

TEST_CASE("elements that point into themselves survive growth and copying") {
    CKelArray<std::string> array;
    array.Add("short");
    for (int i = 0; i < 20; ++i)
        array.Add(array[0]);
    const CKelArray<std::string> copy = array;
    array.RemoveAll();
    CHECK(std::vector(copy.begin(), copy.end()) == std::vector<std::string>(21, "short"));
}

TEST_CASE("a bad size or index leaves the array as it was") {
    AssertRecorder asserts;
    CKelArray<int> array;
    array.Add(5);
    CHECK_FALSE(array.SetCount(0x40000001));
    CHECK_FALSE(array.SetCount(-1));
    array[1] = array[-1] = 6;
    CHECK(asserts.Take() == "kel-coll:700 kel-coll:700");
    CHECK(std::vector(array.begin(), array.end()) == std::vector{5});
}

TEST_CASE("an interface array releases each element once, and a release may use the array") {
    CountedObject kept, leaving, late;
    {
        CKelInterfaceArray<IUnknown> array;
        leaving.onLastRelease = [&] {
            array.RemoveAll();
            array.Add(&late);
        };
        array.Add(&kept);
        array.Add(nullptr);
        array.Add(&leaving);
        CHECK(kept.references == 1);
        SUBCASE("cut off") {
            CHECK(array.SetCount(2));
            CHECK(late.references == 1);
        }
        SUBCASE("destroyed with the array") {}
    }
    CHECK(kept.references == 0);
    CHECK(leaving.references == 0);
    CHECK(late.references == 0);
}
