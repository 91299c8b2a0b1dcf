// The table of the add-on's commands.
#include "bridge/tw-firefox-ctypes.h"

#include <climits>

#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-js-callback.h"

namespace {

constexpr char kStem[] = "tw-firefox-ctypes";

enum Site {
    kNothingToClear = 10,
    kNoArguments = 20,
    kNoCommandName = 30,
    kUnknownCommand = 40,
    kWrongArgumentCount = 50,
    kNoResultRecord = 60,
    kHandshakeRefused = 70,
    kWrongHandshakeAnswer = 80,
};

// The call must end here also where no hook throws.
void Demand(bool condition, Site site) {
    if (!KelRequire(condition, kStem, site))
        throw CKelAssertException::Instance();
}

// One call's records. An argument is read from the field that the command expects, whatever the record's type.
struct Call {
    CKelString Text(int index) const { return argv[index].szValue; }
    TwJsFunction Function(int index) const { return reinterpret_cast<TwJsFunction>(argv[index].pValue); }
    CKelComPtr<CJSCallback> Callback(int index) const { return CJSCallback::Create(Function(index)); }

    bool Flag(int index) const {
        const bool flag = TwValueToBool(argv[index]);
        if (!TwValueHasTruth(argv[index]))
            throw CKelAssertException::Instance();
        return flag;
    }

    int argc;
    const Value* argv;
    Value* result;
    CKelComPtr<CTarnwickProxy> proxy;  // held, since a call out may come back with "Uninitialize"
};

bool Hi(const Call& call) {
    if (call.argc < 3 || call.Text(2) != kProductVersionText || !call.Function(1))
        return false;
    Value greeting = TwTextArgument(L"hi");
    Value answer = {};
    Demand(call.Function(1)(1, &greeting, &answer), kHandshakeRefused);
    Demand(answer.nType == ValueType::String && CKelString(answer.szValue) == L"hi", kWrongHandshakeAnswer);
    return true;
}

bool Initialize(const Call& call) {
    const bool externalAttach = call.Flag(1);
    if (!g_pProxy)
        g_pProxy = new CTarnwickProxy;
    return CKelComPtr(g_pProxy)->Initialize(externalAttach);
}

bool Uninitialize(const Call& call) {
    const bool done = call.proxy->Uninitialize();
    if (g_pProxy.Get() == call.proxy.Get())
        g_pProxy.Release();
    return done;
}

bool SetShowToolbar(const Call& call) {
    call.proxy->SetShowToolbar(call.Flag(1));
    return true;
}

bool AddBrowser(const Call& call) {
    return call.proxy->AddBrowser(call.Text(1), call.Callback(2));
}

bool RemoveBrowser(const Call& call) {
    return call.proxy->RemoveBrowser(call.Text(1));
}

bool UpdateBrowserPosition(const Call& call) {
    return call.proxy->UpdateBrowserPosition(call.Text(1), call.Flag(2), call.Flag(3), call.argc > 4 && call.Flag(4));
}

bool AddFrame(const Call& call) {
    const bool isTop = call.Flag(3);
    return call.proxy->AddFrame(call.Text(1), call.Text(2), isTop, call.Text(4), call.Text(5), call.Callback(6));
}

bool RemoveFrame(const Call& call) {
    return call.proxy->RemoveFrame(call.Text(1), call.Text(2), call.Flag(3));
}

bool UpdateFrame(const Call& call) {
    return call.proxy->UpdateFrame(call.Text(1), call.Text(2), call.Text(3), call.Text(4));
}

bool SetCurrentBrowser(const Call& call) {
    call.proxy->SetCurrentBrowser(call.Text(1));
    return true;
}

bool GetToolbarItemsCount(const Call& call) {
    TwValueSetInt(*call.result, call.proxy->GetToolbarItemsCount());
    return true;
}

bool GetToolbarItem(const Call& call) {
    CKelString text;
    const bool found = call.proxy->GetToolbarItem(call.argv[1].nValue, text);
    TwValueSetString(*call.result, text);
    return found;
}

bool EnsureUptodate(const Call& call) {
    int value = 0;
    const bool upToDate = call.proxy->EnsureUptodate(value);
    TwValueSetInt(*call.result, value);
    return upToDate;
}

bool OnUIEvent(const Call& call) {
    return call.proxy->OnUIEvent(call.Text(1), call.Text(2));
}

bool OnMessage(const Call& call) {
    CKelString answer;
    const bool delivered =
        call.proxy->OnMessage(call.Text(1), call.Text(2), {call.Text(3), call.Text(4), call.Text(5)}, answer);
    if (call.result && !answer.IsEmpty())
        TwValueSetString(*call.result, answer);
    return delivered;
}

bool OnPromptOpened(const Call& call) {
    call.proxy->OnPromptOpened(call.Text(1), call.Callback(2));
    return true;
}

bool GetProp(const Call& call) {
    CKelString text;
    const bool found = call.proxy->GetProp(CKelString(), call.Text(2), text);
    TwValueSetString(*call.result, text);
    return found;
}

bool ShowOptions(const Call& call) {
    return call.proxy->ShowOptions();
}

bool Trace(const Call& call) {
    return CTarnwickProxy::Trace(call.Text(1));
}

template <bool kAnswer>
bool Always(const Call&) {
    return kAnswer;
}

enum class Proxy { NotNeeded, Needed };
// An optional or needed result that the command leaves empty receives its boolean.
enum class Result { Optional, Needed, Untouched };
constexpr int kAny = INT_MAX;

// A command's number is its row. The counts include the name.
constexpr struct Command {
    const wchar_t* name;
    bool (*run)(const Call&);
    int fewestArguments;
    int mostArguments;
    Result result = Result::Optional;
    Proxy proxy = Proxy::Needed;
} kCommands[] = {
    {L"Hi", Hi, 2, kAny, Result::Optional, Proxy::NotNeeded},
    {L"Initialize", Initialize, 2, 2, Result::Optional, Proxy::NotNeeded},
    {L"Uninitialize", Uninitialize, 1, 1},
    {L"SetShowToolbar", SetShowToolbar, 2, 2},
    {L"AddBrowser", AddBrowser, 3, 4},
    {L"RemoveBrowser", RemoveBrowser, 2, 2},
    {L"UpdateBrowserPosition", UpdateBrowserPosition, 4, 5},
    {L"AddFrame", AddFrame, 7, 7},
    {L"RemoveFrame", RemoveFrame, 4, 4},
    {L"UpdateFrame", UpdateFrame, 5, 5},
    {L"SetCurrentBrowser", SetCurrentBrowser, 2, 2},
    {L"GetToolbarItemsCount", GetToolbarItemsCount, 1, 1, Result::Needed},
    {L"GetToolbarItem", GetToolbarItem, 2, 2, Result::Needed},
    {L"EnsureUptodate", EnsureUptodate, 1, 1, Result::Needed},
    {L"OnUIEvent", OnUIEvent, 3, 3},
    {L"OnMessage", OnMessage, 6, 6},
    {L"OnPromptOpened", OnPromptOpened, 3, 3},
    {L"GetProp", GetProp, 3, 3, Result::Needed},
    {L"ShowOptions", ShowOptions, 1, 1},
    {L"IsTraceOn", Always<false>, 1, 1},
    {L"IsDebug", Always<false>, 1, 1},
    {L"Trace", Trace, 2, 2, Result::Untouched},
    {L"free", Always<true>, 1, kAny, Result::Needed},
};

const Command& FindCommand(const wchar_t* name) {
    static CKelMap<CKelString, int> g_mapCtypesCommands;
    if (g_mapCtypesCommands.IsEmpty()) {
        for (int number = 0; number < std::ssize(kCommands); ++number)
            g_mapCtypesCommands.SetAt(kCommands[number].name, number);
    }
    const auto* entry = g_mapCtypesCommands.Lookup(name);
    Demand(entry != nullptr, kUnknownCommand);
    return kCommands[entry->value];
}

bool Run(const Command& command, const Call& call) {
    const bool available = call.proxy || command.proxy == Proxy::NotNeeded;
    if (available) {
        Demand(call.argc >= command.fewestArguments && call.argc <= command.mostArguments, kWrongArgumentCount);
        Demand(call.result || command.result != Result::Needed, kNoResultRecord);
    }
    const bool succeeded = available && command.run(call);
    const bool untouched = available && command.result == Result::Untouched;
    if (call.result && call.result->nType == ValueType::Empty && !untouched)
        TwValueSetBool(*call.result, succeeded);
    return succeeded;
}

}  // namespace

bool TwDispatchCtypesCommand(int argc, Value* argv, Value* result) {
    if (argc == 0) {
        Demand(result != nullptr, kNothingToClear);
        TwValueClear(*result);
        return true;
    }
    // A malformed call gives back what its result held all the same.
    if (result)
        TwValueClear(*result);
    Demand(argv && argc > 0, kNoArguments);
    Demand(argv[0].szValue != nullptr, kNoCommandName);
    const Command& command = FindCommand(argv[0].szValue);

    const auto run = [&] { return Run(command, {argc, argv, result, g_pProxy}); };
    return TwWithModuleLock([&] { return TwWithEngineInUse(run); });
}
