// The bridge's cost must not grow with the number of frames, and only in step with the number of fields.
#include "bench/bench.h"
#include "standins/browser/browser.h"

namespace {

void OpenTab(Browser& browser, const std::wstring& id, int frames, const Answers& answers = {}) {
    const TwJsFunction script = browser.Script(id, answers);
    BenchRequire(browser.Send({L"AddBrowser", id, script}).succeeded, "AddBrowser");
    for (int frame = 0; frame < frames; ++frame) {
        const std::wstring name = std::to_wstring(frame);
        BenchRequire(browser.Send({L"AddFrame", id, name, frame == 0, L"http://page/", L"loading", script}).succeeded,
                     "AddFrame");
    }
}

void UpdateFrames(Browser& browser, const wchar_t* tab, int frames) {
    constexpr int kUpdates = 4000;
    for (int update = 0; update < kUpdates; ++update) {
        const std::wstring frame = std::to_wstring(update / 2 % frames);
        const wchar_t* state = update % 2 == 0 ? L"complete" : L"loading";
        BenchRequire(browser.Send({L"UpdateFrame", tab, frame, L"", state}).succeeded, "UpdateFrame");
        BenchRequire(!browser.TakeSteps().empty(), "the engine hears each update");
    }
}

void OpenForm(Browser& browser, const std::wstring& id, int fields) {
    std::vector<std::pair<std::wstring, std::wstring>> list;
    for (int field = 0; field < fields; ++field)
        list.emplace_back(L"field" + std::to_wstring(100000 + field), L"text");
    OpenTab(browser, id, 1, {{L"GetInputElements", FieldList(list)}});
}

void ReadForm(Browser& browser, const wchar_t* tab, int fields) {
    browser.Send({L"OnMessage", tab, L"", L"command", L"CheckForms", L""});
    BenchRequire(browser.TakeSteps().back().starts_with(L"engine: read " + std::to_wstring(fields) + L" "),
                 "the engine reads every field");
}

const Bench kBridge("bridge", [] {
    Browser browser;
    BenchRequire(browser.Send({L"Initialize", false}).succeeded, "Initialize");
    OpenTab(browser, L"many", 1000);
    OpenTab(browser, L"few", 10);
    ReportTimes(
        "UpdateFrame among 1,000 frames, against 10", [&] { UpdateFrames(browser, L"many", 1000); },
        [&] { UpdateFrames(browser, L"few", 10); }, 1.5);

    OpenForm(browser, L"long", 10000);
    OpenForm(browser, L"short", 1000);
    ReportTimes(
        "GetInputElements and a walk, 10,000 fields against 1,000", [&] { ReadForm(browser, L"long", 10000); },
        [&] { ReadForm(browser, L"short", 1000); }, 12);
});

}  // namespace
