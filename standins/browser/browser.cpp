// The calls of js-ctypes, in both directions.
#include "standins/browser/browser.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

Browser* g_browser;

template <class Function>
Function* Export(HMODULE module, const char* name) {
    void* const address = reinterpret_cast<void*>(GetProcAddress(module, name));
    if (!module || !address)
        throw std::runtime_error(std::string("cannot load the bridge's ") + name);
    return reinterpret_cast<Function*>(address);
}

std::wstring Describe(const Value& value) {
    switch (value.nType) {
    case ValueType::Integer:
        return std::to_wstring(value.nValue);
    case ValueType::Boolean:
        return value.bValue ? L"true" : L"false";
    case ValueType::String:
        return L'"' + std::wstring(value.szValue) + L'"';
    default:
        return L"empty";
    }
}

// Without the empty records at the end.
std::wstring DescribeCall(int argc, const Value* argv) {
    while (argc > 1 && argv[argc - 1].nType == ValueType::Empty)
        --argc;
    std::wstring text = std::wstring(argv[0].szValue) + L"(";
    for (int index = 1; index < argc; ++index)
        text += (index > 1 ? L", " : L"") + Describe(argv[index]);
    return text + L")";
}

}  // namespace

Argument::Argument(int number) : Value() {
    nType = ValueType::Integer;
    nValue = number;
}

Argument::Argument(TwJsFunction function) : Value() {
    nType = ValueType::Function;
    pValue = reinterpret_cast<void*>(function);
}

std::wstring Browser::BuiltDll() {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).replace_filename(L"tw-firefox.dll").wstring();
}

Browser::Browser(const std::wstring& dll) : m_dll(dll), m_module(LoadLibraryW(dll.c_str())) {
    tw = Export<decltype(::tw)>(m_module, "tw");
    m_scripts.reserve(kMostScripts);
    g_browser = this;
    StageSetDirector(this);
}

Browser::~Browser() {
    onStep = nullptr;
    if (m_module) {
        Send({L"Uninitialize"});
        Unload();
    }
    StageSetDirector(nullptr);
}

Reply Browser::Send(std::vector<Argument> command) {
    Value result = {};
    const bool succeeded = tw(static_cast<int>(command.size()), command.data(), &result);
    const Reply reply = {succeeded, Describe(result)};
    if (result.bOwned) {
        Argument free = L"free";
        tw(1, &free, &result);
    }
    return reply;
}

HRESULT Browser::Attach(const std::wstring& path) const {
    return Export<decltype(TW_AttachByHook2W)>(m_module, "TW_AttachByHook2W")(path.c_str(), 0, 0);
}

HRESULT Browser::Detach() const {
    return Export<decltype(TW_DetachByHook)>(m_module, "TW_DetachByHook")();
}

void Browser::Unload() {
    FreeLibrary(std::exchange(m_module, nullptr));
}

bool Browser::IsBridgeLoaded() const {
    return GetModuleHandleW(m_dll.c_str()) != nullptr;
}

template <size_t kIndex>
bool Browser::Entry(int argc, Value* argv, Value* result) {
    ScriptFunction& script = g_browser->m_scripts[kIndex];
    const bool succeeded = SUCCEEDED(Step(L"script " + script.name + L": " + DescribeCall(argc, argv)));
    if (result)
        *result = TwTextArgument(script.answers[argv[0].szValue].c_str());
    return succeeded;
}

TwJsFunction Browser::Script(const std::wstring& name, Answers answers) {
    static constexpr auto kEntries = []<size_t... kIndex>(std::index_sequence<kIndex...>) {
        return std::array{Entry<kIndex>...};
    }
    (std::make_index_sequence<kMostScripts>());

    const size_t index = std::ranges::find(m_scripts, name, &ScriptFunction::name) - m_scripts.begin();
    m_scripts.resize(std::max(m_scripts.size(), index + 1));
    m_scripts[index] = {name, std::move(answers)};
    return kEntries.at(index);
}

Lines Browser::TakeSteps() {
    return std::exchange(m_steps, {});
}

bool Browser::OnStep(const wchar_t* text, IUnknown* subject) {
    const std::wstring line = text;
    m_steps.push_back(line);
    if (onStep)
        onStep(line, subject);
    return std::ranges::none_of(failing, [&](const std::wstring& start) { return line.starts_with(start); });
}

std::wstring FieldList(const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
    std::wstring entries;
    for (const auto& [name, type] : fields) {
        entries += entries.empty() ? L"" : L",";
        entries += LR"({"sTagName":"input","sName":")" + name + LR"(","sType":")" + type +
                   LR"(","sValue":"","bInvisibleButCanChange":false})";
    }
    return LR"({"fields":[)" + entries + L"]}";
}
