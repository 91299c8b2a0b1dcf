// The linked list.
#include "portable/collections/kel-list.h"

#include <string>

#include "portable/base/kel-base.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/counted-object.h"
#include "tests/support/test.h"

TEST_CASE("a list keeps its order when nodes go from its head, middle and tail") {
    CKelList<char> list(2);
    CKelList<char>::CNode* nodes[5];
    for (int i = 0; i < 5; ++i)
        nodes[i] = list.AddTail(static_cast<char>('a' + i));
    for (const int i : {0, 2, 4})
        list.FreeNode(nodes[i]);
    list.AddTail('f');

    std::string seen;
    for (const char element : list)
        seen += element;
    auto* position = list.GetHeadPosition();
    while (position)
        seen += list.GetNext(position);
    CHECK(seen == "bdfbdf");

    AssertRecorder asserts;
    list.GetNext(position);
    CHECK(asserts.Take() == "kel-coll:1403");
}

TEST_CASE("an element's release may empty the list that it has left") {
    CountedObject first, second;
    CKelList<CKelComPtr<IUnknown>> list;
    list.AddTail(&first);
    list.AddTail(&second);
    first.onLastRelease = [&] {
        CHECK(list.GetCount() == 1);
        list.RemoveAll();
    };
    list.RemoveAll();
    CHECK(list.IsEmpty());
    CHECK(first.references == 0);
    CHECK(second.references == 0);
}
