// JSON values: members, elements and paths.
#include "portable/json/kel-json.h"

#include "tests/portable/json/json-texts.h"
#include "tests/support/assert-recorder.h"

namespace {

constexpr wchar_t kDocument[] =
    LR"({a:{b:[0,1,[2],{c:3}]} n:4 n:5 "x.y":{z:6} z:{"x\\.y":7} d:new D(8,{e:9}) list:[new D()]})";

CKelJsonPtr Nine() {
    return Parsed(L"9 ");
}

}  // namespace

TEST_CASE("a path finds a value or nothing, without an assertion") {
    const struct {
        const wchar_t* path;
        const char* found;
    } cases[] = {
        {L"a.b[3].c", "3"},      {L"a.b[2][0]", "2"},
        {L"a.b[2]", "[2]"},      {L"n", "4"},
        {L"x\\.y.z", "6"},       {L"z.x\\.y", "7"},
        {L"d[1].e", "9"},        {L"N", "nothing"},
        {L"a[0]", "nothing"},    {L"a.b.c", "nothing"},
        {L"n.x", "nothing"},     {L"a.b[4].c", "nothing"},
        {L"d", "nothing"},       {L"d.type", "nothing"},
        {L"d.other", "nothing"}, {L"d.type.x", "nothing"},
        {L"list[0]", "nothing"}, {L"list[0].type", "nothing"},
    };
    const CKelJsonPtr root = Parsed(kDocument);
    AssertRecorder recorder;
    for (const auto& c : cases)
        CHECK_MESSAGE(Compact(root->FindPath(c.path)) == c.found, c.path);
    CHECK(recorder.Take() == "");
}

TEST_CASE("the typed getters tell quoted texts, words and numbers apart") {
    const CKelJsonPtr root = Parsed(L"{yes:true no:false quoted:'true' word:abc none:null number:1}");
    bool flag = false;
    CHECK((root->GetBoolAt(L"yes", flag) && flag));
    CHECK((root->GetBoolAt(L"no", flag) && !flag));
    for (const wchar_t* path : {L"quoted", L"word", L"none", L"number", L"absent"})
        CHECK(!root->GetBoolAt(path, flag));
    CKelString value;
    CHECK((root->GetStringAt(L"word", value) && value == L"abc"));
    CHECK(!root->GetStringAt(L"number", value));
    CHECK(!root->GetStringAt(L"absent", value));
}

TEST_CASE("setting by path keeps, makes or replaces what is on the way") {
    const struct {
        const wchar_t* before;
        const wchar_t* path;
        const char* after;
    } cases[] = {
        {L"{a:1 b:2 a:3}", L"a", "{a:9,b:2,a:3}"},        {L"{a:{x:1}}", L"a.b", R"({a:{x:1,"b":9}})"},
        {L"{a:[1]}", L"a.b", R"({a:{"b":9}})"},           {L"{a:[1,2]}", L"a[0]", "{a:[9,2]}"},
        {L"{}", L"a[2][1].b", R"({"a":[,,[,{"b":9}]]})"}, {L"[{x:1}]", L"[0].b", R"([{"b":9}])"},
    };
    for (const auto& c : cases) {
        const CKelJsonPtr root = Parsed(c.before);
        CHECK(root->SetPath(c.path, Nine()));
        CHECK(Compact(root) == c.after);
    }
}

TEST_CASE("elements past the end leave gaps, while a member is never without a value") {
    CKelJsonArray array;
    array.SetItem(5, Nine());
    array.SetItem(5, CKelJsonPtr(array.GetItem(5)));
    CHECK(array.GetCount() == 6);
    CHECK(Compact(array.GetItem(5)) == "9");
    for (const int32_t index : {-1, 0, 4, 6})
        CHECK(!array.GetItem(index));

    CKelJsonObject object;
    object.SetMember(L"a", CKelJsonPtr());
    CHECK(object.Get(L"a")->IsNull());
}

TEST_CASE("an array is found, or made on request") {
    const CKelJsonPtr root = Parsed(L"{a:[1,2] b:3}");
    CKelJsonItems* items = nullptr;
    CHECK((root->GetArrayAt(L"a", items, true) && items->GetCount() == 2));
    CHECK(!root->GetArrayAt(L"b", items, false));
    REQUIRE(root->GetArrayAt(L"b", items, true));
    items->AddTail(Nine());
    CHECK(Compact(root) == "{a:[1,2],b:[9]}");
}

TEST_CASE("a constructor gives its name and arguments") {
    const CKelJsonPtr root = Parsed(L"new Date(1)");
    REQUIRE(root->IsConstructor());
    root->SetItem(1, Nine());
    CKelString name;
    const CKelJsonItems* arguments = nullptr;
    CHECK((static_cast<CKelJsonConstructor&>(*root).GetName(name) && name == L"Date"));
    CHECK((root->GetArgs(arguments) && arguments->GetCount() == 2 && root->GetCount() == 2));
}

TEST_CASE("a malformed path is a fatal assertion and stores nothing") {
    const struct {
        const wchar_t* json;
        const wchar_t* path;
        const char* reports;  // of finding, then of setting
    } cases[] = {
        {L"'a'", L"a", "kel-json:786! kel-json:935!"},     {L"[1]", L"[0", "kel-json:840! kel-json:981!"},
        {L"[1]", L"[]", "kel-json:842! kel-json:983!"},    {L"[1]", L"[4294967296]", "kel-json:842! kel-json:983!"},
        {L"[1]", L"[0]x", "kel-json:871! kel-json:1011!"}, {L"{}", L"a/b", "kel-json:897! kel-json:1047!"},
        {L"[1]", L"a", "kel-json:1102! kel-json:1098!"},   {L"{}", L"[0].a", "kel-json:1137! kel-json:1148!"},
    };
    AssertRecorder recorder;
    for (const auto& c : cases) {
        const CKelJsonPtr root = Parsed(c.json);
        CKelJsonArray* array = nullptr;
        CHECK(!root->GetOrCreateArrayAt(c.path, array, true));
        CHECK(recorder.Take() == c.reports);
        CHECK(CKelString(Compact(root).c_str()) == c.json);
    }
}

TEST_CASE("a path's tail follows its last dot, or else its last arrow") {
    CHECK(KelJsonPathTail(L"a.b.c->d") == L"c->d");
    CHECK(KelJsonPathTail(L"a->b->c") == L"c");
    CHECK(KelJsonPathTail(L"name") == L"name");
}
