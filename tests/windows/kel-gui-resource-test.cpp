// What the resource holders release.
#include "windows/KelGuiResource.h"

#include "tests/support/test.h"

namespace {

struct FilledResource : CKelGuiResource {
    FilledResource(const wchar_t* resource, bool loaded, HGDIOBJ first, HGDIOBJ second)
        : CKelGuiResource(resource, false) {
        m_loaded = loaded;
        m_object = first;
        m_secondObject.Attach(second);
    }
};

bool Exists(HBRUSH brush) {
    LOGBRUSH description;
    return GetObjectW(brush, sizeof description, &description) != 0;
}

}  // namespace

TEST_CASE("a holder deletes its object unless that belongs to an id that it did not load") {
    const struct {
        const wchar_t* resource;
        bool loaded;
        bool survives;
    } cases[] = {{L"name", false, false}, {MAKEINTRESOURCEW(5), true, false}, {MAKEINTRESOURCEW(5), false, true}};
    for (const auto& c : cases) {
        const CKelGdiHandle<HBRUSH> first(CreateSolidBrush(1));
        const HBRUSH second = CreateSolidBrush(2);
        { const FilledResource holder(c.resource, c.loaded, first, second); }
        CHECK(Exists(first) == c.survives);
        CHECK_FALSE(Exists(second));
    }
}
