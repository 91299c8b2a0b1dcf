// Every command of `tw`, as the add-on and the engine see it.
#include <mshtml.h>

#include <algorithm>

#include "bridge/tw-engine-interfaces.h"
#include "platform/com-holders.h"
#include "standins/mozalloc/mozalloc.h"
#include "tests/support/open-tab.h"
#include "tw-settings.h"

TEST_CASE("the handshake calls the add-on only for the DLL's own version") {
    Browser browser;
    const TwJsFunction hello = browser.Script(L"add-on", {{L"hi", L"hi"}});
    const std::vector<Argument> refused[] = {
        {L"Hi", hello},
        {L"Hi", hello, L"0-0-0-1"},
        {L"Hi", hello, static_cast<const wchar_t*>(nullptr)},
        {L"Hi", TwJsFunction(), kProductVersionText},
    };
    for (const auto& command : refused)
        CHECK(browser.Send(command).result == L"false");
    CHECK(browser.TakeSteps().empty());
    CHECK(browser.Send({L"Hi", hello, kProductVersionText}).result == L"true");
    CHECK(browser.TakeSteps() == Lines{L"script add-on: hi()"});
}

TEST_CASE("without a proxy a command is false, whatever its arguments") {
    Browser browser;
    for (const wchar_t* name : {L"Uninitialize", L"AddFrame", L"GetProp", L"Trace", L"free"}) {
        const Reply reply = browser.Send({name});
        CHECK_FALSE(reply);
        CHECK(reply.result == L"false");
    }
}

TEST_CASE("each Initialize tells the engine the external-attach flag, and a second one keeps the browsers") {
    Browser browser;
    const auto externalAttach = [&] { return browser.Send({L"GetProp", 0, L"external-attach"}).result; };
    REQUIRE(browser.Send({L"Initialize", false}));
    CHECK(externalAttach() == L"\"false\"");
    REQUIRE(browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")}));
    CHECK(browser.Send({L"Initialize", true}));
    CHECK(externalAttach() == L"\"true\"");
    CHECK(browser.Send({L"OnUIEvent", L"tab", L"click"}));
    REQUIRE(browser.Send({L"Uninitialize"}));
    REQUIRE(browser.Send({L"Initialize", 0}));
    CHECK(externalAttach() == L"\"false\"");
    CHECK_FALSE(browser.Send({L"OnUIEvent", L"tab", L"click"}));
}

TEST_CASE("each command gives its result and reaches the engine with its arguments") {
    const struct {
        std::vector<Argument> command;
        bool succeeds;
        std::wstring result;
        Lines steps = {};
        Lines failing = {};
    } cases[] = {
        {{L"SetShowToolbar", false}, true, L"true"},
        {{L"SetCurrentBrowser", L"tab"}, true, L"true", {L"engine: SetCurrentBrowser http://top/"}},
        {{L"SetCurrentBrowser", L"none"}, true, L"true"},
        {{L"UpdateBrowserPosition", L"tab", 1, L""}, true, L"true", {L"engine: UpdateBrowserPosition -1 firefox"}},
        {{L"UpdateBrowserPosition", L"tab", L"false", false},
         true,
         L"true",
         {L"engine: UpdateBrowserPosition -1 firefox"}},
        {{L"UpdateBrowserPosition", L"tab", false, true, true},
         false,
         L"false",
         {L"engine: UpdateBrowserPosition 0 firefox"},
         {L"engine:"}},
        {{L"UpdateBrowserPosition", L"none", true, true}, false, L"false"},
        {{L"GetToolbarItemsCount"}, true, L"2", {L"engine: GetToolbarItemsCount"}},
        {{L"GetToolbarItemsCount"}, true, L"0", {L"engine: GetToolbarItemsCount"}, {L"engine:"}},
        {{L"GetToolbarItem", 1}, true, L"\"Save\""},
        {{L"GetToolbarItem", 2}, false, L"\"\""},
        {{L"EnsureUptodate"}, true, L"7", {L"engine: EnsureUptodate"}},
        {{L"EnsureUptodate"}, false, L"7", {L"engine: EnsureUptodate"}, {L"engine:"}},
        {{L"OnUIEvent", L"tab", L"click"},
         true,
         L"true",
         {L"engine: SetCurrentBrowser http://top/", L"engine: OnUIEvent click from http://top/"}},
        {{L"OnUIEvent", L"none", L"click"}, false, L"false"},
        {{L"GetProp", 0, L"version"}, true, L'"' + std::wstring(kProductVersionText) + L'"'},
        {{L"GetProp", 0, L"skin"}, true, L"\"value of skin\"", {L"engine: GetProp skin"}},
        {{L"GetProp", 0, L"skin"}, false, L"\"\"", {L"engine: GetProp skin"}, {L"engine:"}},
        {{L"ShowOptions"}, true, L"true", {L"engine: create commands", L"engine: show the options"}},
        {{L"OnMessage", L"tab", L"top", L"page", L"save", L"data"},
         true,
         L"\"data\"",
         {L"engine: OnMessage page save on http://top/"}},
        {{L"OnMessage", L"tab", L"top", L"page", L"save", L""},
         true,
         L"true",
         {L"engine: OnMessage page save on http://top/"}},
        {{L"OnMessage", L"tab", L"none", L"page", L"save", L""}, false, L"false"},
        {{L"OnMessage", L"tab", L"", L"ScheduleMessage", L"later", L"data"},
         true,
         L"true",
         {L"engine: OnMessage ScheduleMessage later on http://top/"}},
        {{L"OnMessage", L"tab", L"", L"search-history", L"recent", L""},
         true,
         L"true",
         {L"engine: OnUIEvent recent from the browser"}},
        {{L"OnMessage", L"tab", L"", L"dialogcancel", L"", L""}, true, L"true", {L"engine: the prompt was cancelled"}},
        {{L"OnMessage", L"tab", L"", L"other", L"", L""}, false, L"false"},
        {{L"OnPromptOpened", L"tab", TwJsFunction()}, true, L"true"},
        {{L"OnPromptOpened", L"tab", L"text in place of a function"}, true, L"true"},
        {{L"RemoveFrame", L"tab", L"none", true}, true, L"true"},
        {{L"UpdateFrame", L"none", L"top", L"", L"complete"}, true, L"true"},
        {{L"AddFrame", L"none", L"top", true, L"", L"", TwJsFunction()}, false, L"false"},
        {{L"RemoveBrowser", L"none"}, true, L"true"},
        {{L"IsTraceOn"}, false, L"false"},
        {{L"IsDebug"}, false, L"false"},
        {{L"Trace", L"TypeError: x"}, true, L"empty"},
        {{L"free", 1, 2}, true, L"true"},
        {{L"RemoveBrowser", L"tab"}, true, L"true", {L"engine: helper leaves its site", L"engine: release anchor"}},
        {{L"Uninitialize"}, true, L"true", {L"engine: release anchor", L"engine: unloaded with 0 objects"}},
    };
    OpenTab tab;
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        tab.failing = c.failing;
        const Reply reply = tab.Send(c.command);
        CHECK(reply.succeeded == c.succeeds);
        CHECK(reply.result == c.result);
        CHECK(tab.TakeSteps() == c.steps);
    }
}

TEST_CASE("an id is read as a text, so that numbers make every tab the one with the empty id") {
    OpenTab tab;
    const std::pair<int, std::wstring> tabs[] = {{1, L"first"}, {2, L"second"}};
    for (const auto& [id, page] : tabs) {
        CHECK(tab.Send({L"AddBrowser", id, tab.Script(page + L" tab")}));
        CHECK(tab.Send({L"AddFrame", id, L"top", true, L"http://" + page + L"/", L"complete", tab.Script(page)}));
    }
    CHECK(tab.StepsOf({L"OnMessage", 1, L"", L"command", L"CheckForms", L""}) ==
          Lines{L"engine: create commands", L"script second: GetInputElements()",
                L"engine: read 0 fields of http://second/"});
    CHECK(tab.StepsOf({L"OnMessage", L"", L"", L"command", L"CheckForms", L""}) ==
          Lines{L"script second: GetInputElements()", L"engine: read 0 fields of http://second/"});
}

TEST_CASE("a command message calls the method of its name, on one command object") {
    OpenTab tab;
    const auto run = [&](const std::wstring& name) {
        return tab.StepsOf({L"OnMessage", L"tab", L"", L"command", name, L""});
    };
    CHECK(run(L"Sync") ==
          Lines{L"engine: create commands", L"engine: offer ITarnwickCommands2", L"engine: command Sync"});
    for (const std::wstring name : {L"EditIdent", L"PasswordGenerator", L"TaskBarIcon", L"Logoff"})
        CHECK(run(name) == Lines{L"engine: command " + name});
    for (const std::wstring name :
         {L"FillIdent", L"SavePass", L"FillPass", L"ShowToolbar", L"CustomizeIEMenu", L"GoFill", L"GoFillSubmit",
          L"Options", L"SetFields", L"ResetFields", L"ClearFields", L"FillSubmit", L"FillWithoutAsking"})
        CHECK(run(name) == Lines{L"engine: command " + name + L" on http://top/"});

    tab.failing = {L"engine: offer", L"engine: command Logoff"};
    for (const wchar_t* name : {L"Sync", L"Logoff", L"goFill"})
        CHECK_FALSE(tab.Send({L"OnMessage", L"tab", L"", L"command", name, L""}));
}

TEST_CASE("the engine reads and fills the fields of a page and of its child frame") {
    OpenTab tab;
    const Answers form = {{L"GetInputElements", FieldList({{L"user", L"text"}, {L"go", L"submit"}})}};
    tab.Send({L"AddFrame", L"tab", L"child", false, L"http://child/", L"complete", tab.Script(L"child", form)});
    CHECK(tab.StepsOf({L"OnMessage", L"tab", L"", L"command", L"FillForms", L""}) ==
          Lines{L"engine: create commands", L"script top: GetInputElements()", L"engine: read 0 fields of http://top/",
                L"script child: GetInputElements()", L"engine: sees the text field user",
                LR"(script child: SetFieldValue("user", "alice"))", L"engine: sees the submit field go",
                L"engine: read 2 fields of http://child/"});
}

TEST_CASE("the engine fills and accepts a prompt") {
    OpenTab tab;
    CHECK(tab.StepsOf({L"OnPromptOpened", L"tab", tab.Script(L"prompt", {{L"GetUrl", L"http://realm/"}})}) ==
          Lines{L"script prompt: GetUrl()", L"engine: a prompt opened for http://realm/",
                LR"(script prompt: PutField("user", "alice"))",
                LR"(script prompt: PutField("password", "correct horse"))", L"script prompt: Accept()"});
    CHECK(tab.StepsOf({L"OnMessage", L"tab", L"", L"dialogaccept", L"", L""}) ==
          Lines{L"engine: the prompt was accepted"});
}

TEST_CASE("the engine is given Firefox's window") {
    WNDCLASSW firefox = {};
    firefox.lpfnWndProc = DefWindowProcW;
    firefox.lpszClassName = L"MozillaWindowClass";
    RegisterClassW(&firefox);
    const HWND window =
        CreateWindowW(firefox.lpszClassName, L"", WS_VISIBLE, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
    OpenTab tab;
    CHECK(tab.StepsOf({L"UpdateBrowserPosition", L"tab", false, false}) ==
          Lines{L"engine: UpdateBrowserPosition 0 firefox in a window"});
    DestroyWindow(window);
}

TEST_CASE("clearing a result frees its text, or withdraws its function") {
    OpenTab tab;
    Argument command[] = {L"GetProp", 0, L"version"};
    Value result = {};
    const long before = StandinLiveBlocks();
    CHECK(tab.tw(3, command, &result));
    CHECK(StandinLiveBlocks() == before + 1);
    CHECK(tab.tw(0, nullptr, &result));
    CHECK(StandinLiveBlocks() == before);
    CHECK(result.nType == ValueType::Empty);

    result = Argument(tab.Script(L"top"));
    CHECK(tab.tw(0, nullptr, &result));
    CHECK(tab.StepsOf({L"OnMessage", L"tab", L"", L"command", L"CheckForms", L""}) ==
          Lines{L"engine: create commands", L"engine: read 0 fields of http://top/"});
}

TEST_CASE("a frame or a browser renewed with the function that it had is still served by it") {
    Browser browser;
    const TwJsFunction top = browser.Script(L"top");
    const TwJsFunction child = browser.Script(L"child");
    const auto addChild = [&](const wchar_t* url) {
        return std::vector<Argument>{L"AddFrame", L"tab", L"child", false, url, L"complete", child};
    };
    const struct {
        std::vector<std::vector<Argument>> commands;
        std::wstring served;
    } cases[] = {
        {{{L"AddFrame", L"tab", L"top", true, L"next:", L"complete", top}}, L"script top: GetInputElements()"},
        {{{L"AddFrame", L"tab", L"moved", true, L"next:", L"complete", top}}, L"script top: GetInputElements()"},
        {{addChild(L"first:"), addChild(L"second:")}, L"script child: GetInputElements()"},
        {{{L"AddBrowser", L"tab", browser.Script(L"tab")}, {L"AddBrowser", L"tab", browser.Script(L"tab")}},
         L"script tab: GetInputElements()"},
        {{{L"AddBrowser", L"window", browser.Script(L"window")},
          {L"AddFrame", L"window", L"child", false, L"first:", L"complete", child},
          addChild(L"first:"),
          {L"RemoveBrowser", L"window"}},
         L"script child: GetInputElements()"},
    };
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        REQUIRE(browser.Send({L"Initialize", false}));
        REQUIRE(browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")}));
        REQUIRE(browser.Send({L"AddFrame", L"tab", L"top", true, L"first:", L"complete", top}));
        for (const auto& command : c.commands)
            REQUIRE(browser.Send(command));
        browser.TakeSteps();
        REQUIRE(browser.Send({L"OnMessage", L"tab", L"", L"command", L"CheckForms", L""}));
        const Lines steps = browser.TakeSteps();
        CHECK(std::ranges::count(steps, c.served) == 1);
        REQUIRE(browser.Send({L"Uninitialize"}));
    }
}

// As an engine might, keeps the frame of the last event that it heard, and fills it after the commands.
TEST_CASE("a frame that its browser has dropped reaches no script, and one that it holds is served as before") {
    Browser browser;
    const Answers form = {{L"GetInputElements", FieldList({{L"user", L"text"}})}};
    const auto script = [&](const wchar_t* name) { return browser.Script(name, form); };
    const auto addChild = [&](TwJsFunction function) {
        return std::vector<Argument>{L"AddFrame", L"tab", L"c", false, L"http://c/", L"complete", function};
    };
    const struct {
        std::vector<std::vector<Argument>> commands;
        std::wstring served;  // the script that the kept frame reaches, if any
    } cases[] = {
        {{addChild(script(L"c")), {L"RemoveFrame", L"tab", L"c", true}}, L""},
        {{{L"RemoveFrame", L"tab", L"top", true}}, L""},
        {{addChild(script(L"c")), {L"RemoveBrowser", L"tab"}}, L""},
        {{addChild(script(L"c")), {L"AddBrowser", L"tab", script(L"renewed")}}, L""},
        {{addChild(TwJsFunction())}, L"tab"},
        {{addChild(script(L"c")), {L"RemoveFrame", L"tab", L"c", true}, addChild(script(L"again"))}, L"again"},
        {{{L"RemoveFrame", L"tab", L"top", true},
          {L"AddFrame", L"tab", L"next", true, L"http://next/", L"complete", script(L"next")}},
         L"next"},
        // The old page's id takes the top frame's page away from the new one's, which still holds the frame.
        {{{L"AddFrame", L"tab", L"next", true, L"http://next/", L"complete", script(L"next")},
          {L"RemoveFrame", L"tab", L"top", true}},
         L"tab"},
    };
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        REQUIRE(browser.Send({L"Initialize", false}));
        REQUIRE(browser.Send({L"AddBrowser", L"tab", script(L"tab")}));
        REQUIRE(browser.Send({L"AddFrame", L"tab", L"top", true, L"http://top/", L"complete", script(L"top")}));
        CComRef<IUnknown> kept;
        browser.onStep = [&](const std::wstring& step, IUnknown* subject) {
            if (subject && step.starts_with(L"event: "))
                kept = CComRef(subject);
        };
        for (const auto& command : c.commands)
            REQUIRE(browser.Send(command));
        browser.onStep = nullptr;
        browser.TakeSteps();

        REQUIRE(kept);
        CComRef<ITarnwickJSHost> host;
        CComRef<IHTMLDocument2> document;
        REQUIRE(SUCCEEDED(kept->QueryInterface(IID_ITarnwickJSHost, reinterpret_cast<void**>(host.Put()))));
        REQUIRE(SUCCEEDED(kept->QueryInterface(__uuidof(IHTMLDocument2), reinterpret_cast<void**>(document.Put()))));
        CComVariant name(L"user"), password(L"secret");
        const HRESULT filled = host->CallScriptFunction(CComBSTR(L"SetFieldValue"), 0, &name, &password, nullptr,
                                                        nullptr, nullptr, nullptr);
        const HRESULT read = host->CallScriptFunction(CComBSTR(L"GetInputElements"), 0, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        CComRef<IHTMLElementCollection> fields;
        CHECK(document->get_all(fields.Put()) == S_OK);
        const bool served = !c.served.empty();
        CHECK(browser.TakeSteps() == (served ? Lines{L"script " + c.served + LR"(: SetFieldValue("user", "secret"))",
                                                     L"script " + c.served + L": GetInputElements()"}
                                             : Lines{}));
        CHECK(filled == (served ? S_OK : E_FAIL));
        CHECK(read == (served ? S_OK : E_FAIL));
        CHECK(bool(fields) == served);
        host = {};
        document = {};
        kept = {};
        REQUIRE(browser.Send({L"Uninitialize"}));
    }
}
