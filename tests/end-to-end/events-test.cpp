// The order and the arguments of the events, and commands that arrive in the middle of others.
#include <algorithm>
#include <optional>

#include "standins/mozalloc/mozalloc.h"
#include "tests/support/open-tab.h"

TEST_CASE("a frame's states fire Internet Explorer's events in their order") {
    OpenTab tab;
    const TwJsFunction script = tab.Script(L"child");
    const auto update = [](const wchar_t* url, const wchar_t* state) {
        return std::vector<Argument>{L"UpdateFrame", L"tab", L"child", url, state};
    };
    const struct {
        std::vector<Argument> command;
        Lines events;
    } cases[] = {
        {{L"AddFrame", L"tab", L"child", false, L"a:", L"complete", script},
         {L"event: NavigateComplete2 a:", L"event: DocumentComplete a:", L"event: onload a: (complete)",
          L"event: onreadystatechange a: (complete)"}},
        {update(L"", L"complete"), {}},
        {update(L"b:", L""), {}},
        {update(L"", L"interactive"), {L"event: onreadystatechange b: (interactive)"}},
        {update(L"", L"loading"), {L"event: onunload b: (loading)"}},
        {update(L"c:", L"complete"),
         {L"event: DocumentComplete c:", L"event: onload c: (complete)", L"event: onreadystatechange c: (complete)"}},
        {{L"RemoveFrame", L"tab", L"child", false}, {L"event: onunload (uninitialized)"}},
        {update(L"d:", L"loading"), {L"event: onreadystatechange d: (loading)"}},
        {update(L"", L"complete"),
         {L"event: DocumentComplete d:", L"event: onload d: (complete)", L"event: onreadystatechange d: (complete)"}},
        {{L"AddFrame", L"tab", L"child", false, L"e:", L"loading", script},
         {L"event: NavigateComplete2 e:", L"event: onreadystatechange e: (loading)"}},
        {{L"RemoveFrame", L"tab", L"child", true}, {L"event: onunload (uninitialized)"}},
        {update(L"f:", L"complete"), {}},
    };
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        CHECK(tab.StepsOf(c.command) == c.events);
    }
}

// Every call out of a whole visit is tried, one at a time, as the place where a destructive command comes back.
TEST_CASE("a command from inside any call out frees nothing that is in use, and leaks nothing") {
    const std::vector<Argument> interruptions[] = {
        {L"RemoveFrame", L"tab", L"child", true},
        {L"RemoveFrame", L"tab", L"top", true},
        {L"RemoveBrowser", L"tab"},
        {L"Uninitialize"},
        {L"Initialize", true},
    };
    Browser browser;
    const Answers form = {{L"GetInputElements", FieldList({{L"user", L"text"}})}};
    const std::vector<Argument> visit[] = {
        {L"Initialize", false},
        {L"AddBrowser", L"tab", browser.Script(L"tab")},
        {L"AddFrame", L"tab", L"top", true, L"top:", L"complete", browser.Script(L"top", form)},
        {L"AddFrame", L"tab", L"child", false, L"child:", L"loading", browser.Script(L"child", form)},
        {L"UpdateFrame", L"tab", L"child", L"", L"complete"},
        {L"OnUIEvent", L"tab", L"click"},
        {L"OnMessage", L"tab", L"child", L"page", L"save", L"data"},
        {L"OnMessage", L"tab", L"", L"command", L"FillForms", L""},
        {L"OnPromptOpened", L"tab", browser.Script(L"prompt")},
        {L"ShowOptions"},
        {L"RemoveFrame", L"tab", L"child", true},
        {L"Uninitialize"},
    };
    const auto run = [&] {
        for (const auto& command : visit)
            browser.Send(command);
        return browser.TakeSteps();
    };
    const Lines undisturbed = run();
    const long blocks = StandinLiveBlocks();

    for (const auto& interruption : interruptions) {
        // The last step is the engine's unloading, under the loader's lock.
        for (size_t place = 0; place + 1 < undisturbed.size(); ++place) {
            CAPTURE(Printable(interruption[0].szValue));
            CAPTURE(Printable(undisturbed[place]));
            size_t step = 0;
            browser.onStep = [&](const std::wstring&, IUnknown*) {
                if (step++ != place)
                    return;
                browser.Send(interruption);
                CHECK(GetModuleHandleW(L"Tarnwick.dll"));
            };
            const Lines steps = run();
            CHECK(steps.back() == L"engine: unloaded with 0 objects");
            REQUIRE(StandinLiveBlocks() == blocks);
        }
    }
}

TEST_CASE("a command from inside the engine that would free a load or an object in use is refused or harmless") {
    const struct {
        std::vector<Argument> command;
        const wchar_t* step;
        std::vector<Argument> interruption;
        bool interruptionSucceeds;
        bool succeeds;
        bool stepFails = false;
    } cases[] = {
        {{L"Initialize", false}, L"engine: create anchor", {L"Initialize", true}, false, false, true},
        {{L"Initialize", false}, L"engine: release anchor", {L"Initialize", true}, false, true},
        {{L"RemoveBrowser", L"tab"}, L"engine: release anchor", {L"Initialize", true}, false, true},
        {{L"AddBrowser", L"tab", TwJsFunction()},
         L"engine: offer ITarnwickBrowserHelper",
         {L"RemoveBrowser", L"tab"},
         true,
         false},
        {{L"AddBrowser", L"tab", TwJsFunction()}, L"engine: helper leaves its site", {L"Uninitialize"}, true, true},
    };
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        OpenTab tab;
        std::optional<bool> interrupted;
        tab.onStep = [&](const std::wstring& step, IUnknown*) {
            if (step != c.step || interrupted)
                return;
            interrupted = bool(tab.Send(c.interruption));
            if (c.stepFails)
                tab.failing = {c.step};
        };
        CHECK(bool(tab.Send(c.command)) == c.succeeds);
        CHECK(interrupted == c.interruptionSucceeds);
        tab.onStep = nullptr;
        tab.failing = {};
        tab.Send({L"Uninitialize"});
        CHECK_FALSE(GetModuleHandleW(L"Tarnwick.dll"));
        for (const std::wstring& step : tab.TakeSteps()) {
            if (step.starts_with(L"engine: unloaded"))
                CHECK(step == L"engine: unloaded with 0 objects");
        }
    }
}

TEST_CASE("a browser added again from inside its own removal is served by its function") {
    OpenTab tab;
    tab.onStep = [&](const std::wstring& step, IUnknown*) {
        if (step == L"engine: helper leaves its site") {
            tab.onStep = nullptr;
            CHECK(tab.Send({L"AddBrowser", L"tab", tab.Script(L"tab")}));
        }
    };
    REQUIRE(tab.Send({L"RemoveBrowser", L"tab"}));
    const Lines steps = tab.StepsOf({L"OnMessage", L"tab", L"", L"command", L"CheckForms", L""});
    CHECK(std::ranges::count(steps, L"script tab: GetInputElements()") == 1);
}
