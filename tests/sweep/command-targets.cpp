// What the add-on and the engine control: the order of the commands, and what comes back from inside each call.
// An input is read as a sequence of actions. A command may be put off until a later step of the stand-in engine or
// of a script, where it re-enters; a step may be made to fail; the engine may keep an object that a step shows it and
// call or release it later, from inside another step or from outside any command.
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/tw-engine-interfaces.h"
#include "bridge/tw-engine-module.h"
#include "bridge/tw-exports.h"
#include "bridge/tw-js-callback.h"
#include "platform/com-holders.h"
#include "portable/base/kel-osver.h"
#include "standins/stage/stage.h"
#include "tests/sweep/sweep.h"

namespace {

constexpr size_t kMostActions = 64;
constexpr size_t kStepsAhead = 24;
constexpr wchar_t kUnloaded[] = L"engine: unloaded";
constexpr wchar_t kCleanUnload[] = L"engine: unloaded with 0 objects";

// Past the end of the input every choice is the first.
class Choices {
public:
    explicit Choices(const std::string& input) : m_input(input) {}

    bool AtEnd() const { return m_next >= m_input.size(); }

    size_t Below(size_t limit) {
        return m_next < m_input.size() ? static_cast<unsigned char>(m_input[m_next++]) % limit : 0;
    }

    template <class Item, size_t kCount>
    const Item& Pick(const Item (&items)[kCount]) {
        return items[Below(kCount)];
    }

private:
    const std::string& m_input;
    size_t m_next = 0;
};

const wchar_t* AnswerTo(const std::wstring& call) {
    if (call == L"GetInputElements")
        return LR"({"fields":[{"sTagName":"input","sName":"user","sType":"text","sValue":"",)"
               LR"("bInvisibleButCanChange":false},{"sTagName":"input","sName":"pass","sType":"password"}]})";
    if (call == L"GetUrl")
        return L"http://realm/";
    return call == L"GetField" ? L"alice" : L"";
}

// A script is a step too, so that a command may come back from inside it.
template <size_t kIndex>
bool Script(int argc, Value* argv, Value* result) {
    const std::wstring call = argc > 0 && argv[0].szValue ? argv[0].szValue : L"";
    const bool succeeded = StageStep((L"script " + std::to_wstring(kIndex) + L": " + call).c_str(), nullptr);
    if (result)
        *result = TwTextArgument(AnswerTo(call));
    return succeeded;
}

const TwJsFunction kScripts[] = {Script<0>, Script<1>, Script<2>, Script<3>};
const wchar_t* const kBrowsers[] = {L"a", L"b"};
const wchar_t* const kFrames[] = {L"top", L"f1", L"f2", L""};
const wchar_t* const kUrls[] = {L"http://one/", L"http://two/", L""};
const wchar_t* const kStates[] = {L"loading", L"interactive", L"complete", L"uninitialized", L"", L"loaded"};

const struct {
    const wchar_t* type;
    const wchar_t* name;
} kMessages[] = {
    {L"page", L"save"},     {L"command", L"FillForms"},     {L"command", L"CheckForms"},
    {L"command", L"Sync"},  {L"command", L"Logoff"},        {L"dialogaccept", L""},
    {L"dialogcancel", L""}, {L"search-history", L"recent"}, {L"ScheduleMessage", L"later"},
};

Value Text(const wchar_t* text) {
    return TwTextArgument(text);
}

Value Flag(Choices& choose) {
    return TwFlagArgument(choose.Below(2));
}

Value Function(Choices& choose) {
    Value value = {};
    value.nType = ValueType::Function;
    value.pValue = reinterpret_cast<void*>(choose.Pick(kScripts));
    return value;
}

enum class CommandKind {
    Initialize,
    Uninitialize,
    AddBrowser,
    RemoveBrowser,
    UpdateBrowserPosition,
    AddFrame,
    RemoveFrame,
    UpdateFrame,
    SetCurrentBrowser,
    ToolbarItems,
    OnUIEvent,
    OnMessage,
    OnPromptOpened,
    GetProp,
    ShowOptions,
    SetShowToolbar,
    Count
};

std::vector<Value> MakeCommand(Choices& choose) {
    const auto browser = [&] { return Text(choose.Pick(kBrowsers)); };
    const auto frame = [&] { return Text(choose.Pick(kFrames)); };
    switch (static_cast<CommandKind>(choose.Below(static_cast<size_t>(CommandKind::Count)))) {
    case CommandKind::Initialize:
        return {Text(L"Initialize"), Flag(choose)};
    case CommandKind::Uninitialize:
        return {Text(L"Uninitialize")};
    case CommandKind::AddBrowser:
        return {Text(L"AddBrowser"), browser(), Function(choose)};
    case CommandKind::RemoveBrowser:
        return {Text(L"RemoveBrowser"), browser()};
    case CommandKind::UpdateBrowserPosition:
        return {Text(L"UpdateBrowserPosition"), browser(), Flag(choose), Flag(choose), Flag(choose)};
    case CommandKind::AddFrame:
        return {Text(L"AddFrame"),          browser(),       frame(), Flag(choose), Text(choose.Pick(kUrls)),
                Text(choose.Pick(kStates)), Function(choose)};
    case CommandKind::RemoveFrame:
        return {Text(L"RemoveFrame"), browser(), frame(), Flag(choose)};
    case CommandKind::UpdateFrame:
        return {Text(L"UpdateFrame"), browser(), frame(), Text(choose.Pick(kUrls)), Text(choose.Pick(kStates))};
    case CommandKind::SetCurrentBrowser:
        return {Text(L"SetCurrentBrowser"), browser()};
    case CommandKind::ToolbarItems:
        return choose.Below(2) ? std::vector{Text(L"GetToolbarItemsCount")} : std::vector{Text(L"EnsureUptodate")};
    case CommandKind::OnUIEvent:
        return {Text(L"OnUIEvent"), browser(), Text(L"click")};
    case CommandKind::OnMessage: {
        const Value browserId = browser();
        const Value frameId = frame();
        const auto& message = choose.Pick(kMessages);
        return {Text(L"OnMessage"), browserId, frameId, Text(message.type), Text(message.name), Text(L"data")};
    }
    case CommandKind::OnPromptOpened:
        return {Text(L"OnPromptOpened"), browser(), Function(choose)};
    case CommandKind::GetProp:
        return {Text(L"GetProp"), Text(L""), Text(choose.Below(2) ? L"version" : L"skin")};
    case CommandKind::ShowOptions:
        return {Text(L"ShowOptions")};
    default:
        return {Text(L"SetShowToolbar"), Flag(choose)};
    }
}

// Set to have each command and step printed.
const bool g_tracing = GetEnvironmentVariableW(L"TW_SWEEP_TRACE", nullptr, 0) > 0;

void Send(std::vector<Value> command) {
    if (g_tracing)
        printf("tw %ls %ls %ls\n", command[0].szValue, command.size() > 1 ? command[1].szValue : L"",
               command.size() > 2 ? command[2].szValue : L"");
    Value result = {};
    tw(static_cast<int>(command.size()), command.data(), &result);
    tw(0, nullptr, &result);
}

template <class Interface>
CKelComPtr<Interface> As(IUnknown* object) {
    CKelComPtr<Interface> part;
    if (object)
        object->QueryInterface(__uuidof(Interface), part.PutVoid());
    return part;
}

// What the engine may do with an object that it kept, from wherever it likes.
void CallKept(IUnknown* object, size_t kind) {
    CComBSTR text;
    CComVariant argument(L"x");
    CComVariant result;
    switch (kind) {
    case 0:
        if (const auto listener = As<IMozPromptDialogListener>(object))
            listener->OnDialogAccept();
        break;
    case 1:
        if (const auto host = As<ITarnwickJSHost>(object))
            host->CallScriptFunction(CComBSTR(L"GetInputElements"), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
        break;
    case 2:
        if (const auto host = As<ITarnwickJSHost>(object))
            host->CallScriptFunction(CComBSTR(L"Other"), 0, &argument, nullptr, nullptr, nullptr, nullptr, &result);
        break;
    case 3:
        if (const auto dialog = As<IMozPromptDialog>(object))
            dialog->Accept();
        break;
    case 4:
        if (const auto dialog = As<IMozPromptDialog>(object))
            dialog->GetUrl(text.Put());
        break;
    case 5:
        if (const auto browser = As<IWebBrowser2>(object))
            browser->Navigate(CComBSTR(L"http://next/"), nullptr, nullptr, nullptr, nullptr);
        break;
    case 6:
        if (const auto document = As<IHTMLDocument2>(object)) {
            CKelComPtr<IHTMLElementCollection> elements;
            LONG count = 0;
            if (SUCCEEDED(document->get_all(elements.Put())) && elements && SUCCEEDED(elements->get_length(&count)))
                for (LONG index = 0; index < count; ++index) {
                    CKelComPtr<IDispatch> element;
                    elements->item(CComVariant(index), CComVariant(), element.Put());
                }
        }
        break;
    case 7:
        if (const auto window = As<IHTMLWindow2>(object)) {
            CKelComPtr<IHTMLFramesCollection2> frames;
            window->get_frames(frames.Put());
        }
        break;
    default:
        if (const auto host = As<ITarnwickJSHostFirefox>(object))
            host->put_ToolbarShown(VARIANT_TRUE);
    }
}
constexpr size_t kKeptCalls = 9;

// The stand-in engine's and the scripts' director for one sequence.
class Sequence : public StageDirector {
public:
    using Action = std::function<void()>;

    // An action put off may itself put one off, to so many levels.
    Action Decode(Choices& choose, int levels = 3);

    void Begin() {
        m_steps = 0;
        m_unloads = 0;
        StageSetDirector(this);
    }

    // The add-on closes: what the engine kept goes, then the proxy.
    void End() {
        m_later.clear();
        m_failing.clear();
        m_keepNext = false;
        std::vector<CKelComPtr<IUnknown>>().swap(m_kept);
        Send({Text(L"Uninitialize")});
        Send({Text(L"IsDebug")});
        StageSetDirector(nullptr);
        // The set of live functions is empty by now, but may keep its bins, which are no leak.
        CJSCallback::WithdrawAll();
    }

private:
    enum class ActionKind { Command, Later, Fail, Keep, CallKept, DropKept, Withdraw, Count };

    bool OnStep(const wchar_t* line, IUnknown* subject) override;

    size_t m_steps = 0;
    size_t m_unloads = 0;
    std::multimap<size_t, Action> m_later;
    std::set<size_t> m_failing;
    bool m_keepNext = false;
    std::vector<CKelComPtr<IUnknown>> m_kept;
};

Sequence::Action Sequence::Decode(Choices& choose, int levels) {
    const auto kind = static_cast<ActionKind>(choose.Below(static_cast<size_t>(ActionKind::Count)));
    switch (kind == ActionKind::Later && levels == 0 ? ActionKind::Command : kind) {
    case ActionKind::Command:
        return [command = MakeCommand(choose)] { Send(command); };
    case ActionKind::Later: {
        const size_t step = m_steps + 1 + choose.Below(kStepsAhead);
        Action action = Decode(choose, levels - 1);
        return [this, step, action = std::move(action)] {
            if (g_tracing)
                printf("later at step %zu\n", step);
            m_later.emplace(step, action);
        };
    }
    case ActionKind::Fail: {
        const size_t ahead = 1 + choose.Below(kStepsAhead);
        return [this, ahead] {
            if (g_tracing)
                printf("fail step %zu\n", m_steps + ahead);
            m_failing.insert(m_steps + ahead);
        };
    }
    case ActionKind::Keep:
        return [this] {
            if (g_tracing)
                puts("keep");
            m_keepNext = true;
        };
    case ActionKind::CallKept: {
        const size_t which = choose.Below(4);
        const size_t kind = choose.Below(kKeptCalls);
        return [this, which, kind] {
            if (g_tracing)
                printf("call kept %zu of %zu: %zu\n", which, m_kept.size(), kind);
            if (!m_kept.empty())
                CallKept(CKelComPtr(m_kept[which % m_kept.size()]), kind);
        };
    }
    case ActionKind::DropKept:
        return [this] {
            if (g_tracing)
                printf("drop kept of %zu\n", m_kept.size());
            if (!m_kept.empty()) {
                const CKelComPtr<IUnknown> dropped = std::move(m_kept.back());
                m_kept.pop_back();
            }
        };
    default:
        return [function = Function(choose)]() mutable {
            if (g_tracing)
                puts("withdraw");
            tw(0, nullptr, &function);
        };
    }
}

bool Sequence::OnStep(const wchar_t* line, IUnknown* subject) {
    const std::wstring text = line;
    if (g_tracing)
        printf("  step %zu: %ls%s\n", m_steps + 1, line, subject ? " (with an object)" : "");
    // Under the loader's lock: no command may come from here.
    if (text.starts_with(kUnloaded)) {
        SweepRequire(text == kCleanUnload, "the engine unloaded with objects left, or without OLE");
        ++m_unloads;
        return true;
    }
    const size_t step = ++m_steps;
    if (m_keepNext && subject) {
        m_keepNext = false;
        m_kept.emplace_back(subject);
    }
    std::vector<Action> due;
    for (auto at = m_later.find(step); at != m_later.end() && at->first == step; at = m_later.erase(at))
        due.push_back(std::move(at->second));
    for (const Action& action : due)
        action();
    return !m_failing.contains(step);
}

Sequence g_sequence;
bool g_warm = false;

bool FeedSequence(const std::string& input) {
    static const bool started = KelInitModulePaths(GetModuleHandleW(nullptr));
    SweepRequire(started, "the module paths are unknown");
    const size_t blocks = SweepLiveBlocks();
    const size_t serial = SweepAllocations();
    Choices choose(input);
    g_sequence.Begin();
    for (size_t count = 0; count < kMostActions && !choose.AtEnd(); ++count)
        g_sequence.Decode(choose)();
    g_sequence.End();

    SweepRequire(!GetModuleHandleW(L"Tarnwick.dll"), "the engine stayed loaded");
    SweepRequire(g_nEngineUses == 0 && g_nEngineReleases == 0, "a use of the engine stayed counted");
    // The first sequence leaves what the bridge keeps for good, such as its table of commands.
    if (std::exchange(g_warm, true) && SweepLiveBlocks() != blocks) {
        SweepPrintBlocksSince(serial);
        SweepRequire(false, "a block was left");
    }
    return true;
}

// Actions: 0 command, 1 later, 2 fail, 3 keep, 4 call kept, 5 drop kept, 6 withdraw.
// Commands: 0 Initialize, 2 AddBrowser, 5 AddFrame, 6 RemoveFrame, 7 UpdateFrame, 11 OnMessage, 12 OnPromptOpened,
// 14 ShowOptions.
const std::string kVisit = {0, 0, 0, 0, 2, 0, 0, 3, 0,  5, 0, 0, 1, 0,  2, 1, 0, 5,  0, 1, 0, 1, 0,
                            2, 0, 7, 0, 1, 2, 2, 0, 11, 0, 3, 1, 0, 12, 0, 3, 0, 14, 0, 6, 0, 1, 1};

const SweepTarget kCommandSequences("command-sequences",
                                    {kVisit,
                                     kVisit + std::string{4, 0, 0, 4, 0, 3, 5, 1, 10, 0, 1, 0, 6, 0, 0, 0, 11, 0, 3, 5},
                                     std::string{1, 3, 0, 0, 0} + kVisit + std::string{1, 2, 0, 1, 0, 1, 0, 12, 0, 3}},
                                    {std::string(1, 0), std::string(1, 1), std::string(1, 2), std::string(1, 3),
                                     std::string(1, 4), std::string{0, 0, 1}, std::string{0, 1},
                                     std::string{1, 0, 0, 1}, std::string{0, 12, 0, 0}},
                                    FeedSequence);

}  // namespace
