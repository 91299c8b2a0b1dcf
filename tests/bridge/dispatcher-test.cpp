// Malformed calls of `tw`. They are tested here, in place of the built DLL, whose hook would open a crash report.
#include <optional>

#include "bridge/tw-exports.h"
#include "bridge/tw-firefox-proxy.h"
#include "standins/browser/browser.h"
#include "strings/TwModuleLock.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

namespace {

// A proxy without an engine.
struct WithProxy {
    WithProxy() { g_pProxy = new CTarnwickProxy; }
    ~WithProxy() { g_pProxy.Release(); }
};

template <bool kSucceeds, const wchar_t* kText>
bool Answer(int, Value*, Value* result) {
    result->nType = ValueType::String;
    result->szValue = kText;
    return kSucceeds;
}

// A record of a type that the layout does not define.
Argument OfUnknownType() {
    Argument record = 0;
    record.nType = static_cast<ValueType>(9);
    return record;
}

constexpr wchar_t kHi[] = L"hi";
constexpr wchar_t kCapitalHi[] = L"Hi";

}  // namespace

TEST_CASE(
    "a malformed call is one fatal assertion and false, clears its result and does nothing, before and after "
    "Initialize, whether or not the hook throws") {
    const TwJsFunction function = Answer<true, kHi>;
    struct Case {
        std::vector<Argument> command;
        bool withResult = true;
        std::optional<int> argc = {};  // the command's size when not given
        bool withArgv = true;
    };
    const std::vector<Case> always = {
        {{}, false},
        {{L"Hi"}, true, -1},
        {{}, true, 1, false},
        {{}, false, 1, false},
        {{5}},
        {{L"hi", function, kProductVersionText}},
        {{L"Hi"}},
        {{L"Hi", Answer<false, kHi>, kProductVersionText}},
        {{L"Hi", Answer<true, kCapitalHi>, kProductVersionText}},
        {{L"Hi", Answer<true, nullptr>, kProductVersionText}},
        {{L"Initialize"}},
    };
    // Without a proxy these return false, as every command but "Hi" and "Initialize" does.
    const std::vector<Case> withProxy = {
        {{L"Uninitialize", 1}},    {{L"SetShowToolbar", function}},           {{L"SetShowToolbar", OfUnknownType()}},
        {{L"AddBrowser", L"tab"}}, {{L"AddBrowser", L"tab", function, 1, 2}}, {{L"GetToolbarItemsCount"}, false},
        {{L"free"}, false},
    };
    for (const bool initialized : {false, true}) {
        std::optional<WithProxy> proxy;
        std::vector<Case> cases = always;
        if (initialized) {
            proxy.emplace();
            cases.insert(cases.end(), withProxy.begin(), withProxy.end());
        }
        const LONG locks = g_nModuleLockCount;
        for (const auto onFatal : {AssertRecorder::OnFatal::Return, AssertRecorder::OnFatal::Throw}) {
            for (const auto& c : cases) {
                CAPTURE(initialized);
                CAPTURE(&c - cases.data());
                AssertRecorder recorder(onFatal);
                std::vector<Argument> command = c.command;
                Value result = Argument(3);
                CHECK_FALSE(tw(c.argc.value_or(static_cast<int>(command.size())), c.withArgv ? command.data() : nullptr,
                               c.withResult ? &result : nullptr));
                REQUIRE(recorder.reports.size() == 1);
                CHECK(recorder.reports[0].fatal);
                CHECK(result.nType == (c.withResult ? ValueType::Empty : ValueType::Integer));
                CHECK(bool(g_pProxy) == initialized);
                CHECK((!initialized || g_pProxy->GetShowToolbar()));
                CHECK(g_nModuleLockCount == locks);
            }
        }
    }
}

TEST_CASE("only the add-on's own script errors, and type errors, are noted") {
    const struct {
        const wchar_t* text;
        size_t reports;
    } cases[] = {
        {L"ReferenceError: x in resource://tarnwick/content/main.js", 1},
        {L"ReferenceError: x in http://page/", 0},
        {L"loaded resource://tarnwick/content/main.js", 0},
        {L"TypeError: x in http://page/", 1},
        {LR"([JavaScript Error: "uncaught exception: TypeError: contentWindow.document.getElementsByTagName("head")[0] is undefined"])",
         0},
    };
    for (const auto& c : cases) {
        const AssertRecorder recorder;
        CHECK(CTarnwickProxy::Trace(c.text));
        CHECK(recorder.reports.size() == c.reports);
    }
}
