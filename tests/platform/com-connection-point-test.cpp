// Connection points: cookies, the walk over the sinks while they come and go, and the enumerators.
#include "platform/com-connection-point.h"

#include <olectl.h>

#include <array>

#include "tests/platform/com-fixtures.h"
#include "tests/support/test.h"

namespace {

class Source : public CComObjectRoot, public IConnectionPointContainerImpl {
public:
    CComConnectionPointOf<IDispatch> events{*this, *this};
    CComConnectionPointOf<IPropertyNotifySink> changes{*this, *this};
    std::function<void()> onDestroy = [] {};

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IConnectionPointContainer>(this)}); }
    std::span<CComConnectionPoint* const> GetConnMap() override { return m_map; }
    void FinalRelease() { onDestroy(); }

private:
    std::array<CComConnectionPoint*, 2> m_map = {&events, &changes};
};

struct Fixture {
    // Connects a sink that the point alone holds. It logs its letter after `action`, and in capitals when it dies.
    DWORD Connect(
        char letter, std::function<void()> action = [] {}) {
        const auto sink = Sink::Make(IID_IDispatch, [=, this](DISPID, const DISPPARAMS&) {
            action();
            log += letter;
            return E_FAIL;
        });
        sink->onDestroy = [=, this] { log += static_cast<char>(toupper(letter)); };
        DWORD cookie = 0;
        CHECK(point.Advise(sink.Get(), &cookie) == S_OK);
        return cookie;
    }

    std::string Fire() {
        log.clear();
        point.Fire(1);
        return log;
    }

    std::string log;
    CComRef<Source> source{CComObject<Source>::Create()};
    CComConnectionPoint& point = source->events;
};

}  // namespace

TEST_CASE_FIXTURE(Fixture, "sinks are called in slot order whatever they answer, and an emptied slot is used again") {
    CHECK(Fire() == "");
    Connect('a');
    const DWORD second = Connect('b');
    Connect('c');
    CHECK(point.Unadvise(second) == S_OK);
    CHECK(Fire() == "ac");
    for (const DWORD unknown : {second, 0ul, 4ul, MAXDWORD + 0ul})
        CHECK(point.Unadvise(unknown) == CONNECT_E_NOCONNECTION);
    CHECK(Connect('d') == second);
    CHECK(Fire() == "adc");
}

TEST_CASE_FIXTURE(Fixture, "a sink without the events' interface is refused") {
    const auto sink = Sink::Make(IID_IDispatch, {});
    DWORD cookie = 7;
    CHECK(source->changes.Advise(sink.Get(), &cookie) == CONNECT_E_CANNOTCONNECT);
    CHECK(cookie == 0);
    CHECK(point.Advise(nullptr, &cookie) == E_POINTER);
    CHECK(point.Advise(sink.Get(), nullptr) == E_POINTER);
    CHECK(ReferencesOf(sink.Get()) == 1);
}

TEST_CASE_FIXTURE(Fixture, "a sink may change the point from inside its own call") {
    SUBCASE("it outlives its own Unadvise") {
        Connect('a', [&] { point.Unadvise(1); });
        Connect('b');
        CHECK(Fire() == "aAb");
    }
    SUBCASE("a later sink that it removes is not called") {
        Connect('a', [&] { point.Unadvise(2); });
        Connect('b');
        CHECK(Fire() == "Ba");
    }
    SUBCASE("the sinks that it appends wait for the next event") {
        Connect('a', [&] {
            for (int i = 0; i < 9; ++i)
                Connect('n');
        });
        Connect('b');
        CHECK(Fire() == "ab");
        CHECK(Fire() == "abnnnnnnnnn");
    }
    SUBCASE("the source outlives the walk, and then releases its sinks") {
        source->onDestroy = [&] { log += '.'; };
        Connect('a', [&] { source = {}; });
        Connect('b');
        CHECK(Fire() == "ab.BA");
    }
}

TEST_CASE_FIXTURE(Fixture, "connections are enumerated from a snapshot without the empty slots") {
    for (const char letter : {'a', 'b', 'c', 'd'})
        Connect(letter);
    point.Unadvise(2);
    CComRef<IEnumConnections> all, clone;
    REQUIRE(point.EnumConnections(all.Put()) == S_OK);
    point.Unadvise(4);

    const auto cookies = [](IEnumConnections* connections, ULONG wanted, HRESULT expected) {
        CONNECTDATA data[5];
        ULONG fetched = 9;
        CHECK(connections->Next(wanted, data, &fetched) == expected);
        std::string text;
        for (const CONNECTDATA& connection : std::span(data, fetched)) {
            text += std::to_string(connection.dwCookie);
            connection.pUnk->Release();
        }
        return text;
    };
    CHECK(cookies(all.Get(), 1, S_OK) == "1");
    REQUIRE(all->Clone(clone.Put()) == S_OK);
    CHECK(cookies(all.Get(), 5, S_FALSE) == "34");
    CHECK(clone->Skip(1) == S_OK);
    CHECK(cookies(clone.Get(), 1, S_OK) == "4");
    CHECK(clone->Skip(MAXDWORD) == S_FALSE);
    CHECK(all->Reset() == S_OK);
    CHECK(cookies(all.Get(), 3, S_OK) == "134");
    CHECK(log == "B");
    all = clone = {};
    CHECK(log == "BD");
}

TEST_CASE_FIXTURE(Fixture, "the container finds and enumerates its points, which lead back to it") {
    CComRef<IConnectionPoint> found;
    CHECK(source->FindConnectionPoint(IID_IStream, found.Put()) == CONNECT_E_NOCONNECTION);
    REQUIRE(source->FindConnectionPoint(IID_IPropertyNotifySink, found.Put()) == S_OK);
    CComRef<IConnectionPointContainer> container;
    CHECK(found->GetConnectionPointContainer(container.Put()) == S_OK);
    CHECK(container.Get() == source.Get());
    container = {};

    CComRef<IEnumConnectionPoints> points;
    REQUIRE(source->EnumConnectionPoints(points.Put()) == S_OK);
    for (const IID& expected : {IID_IDispatch, IID_IPropertyNotifySink}) {
        IID id;
        REQUIRE(points->Next(1, found.Put(), nullptr) == S_OK);
        CHECK(found->GetConnectionInterface(&id) == S_OK);
        CHECK((id == expected));
    }
    CHECK(points->Next(1, found.Put(), nullptr) == S_FALSE);
    points = {};
    CHECK(ReferencesOf(source.Get()) == 1);
}
