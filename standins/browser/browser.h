// Firefox and the add-on as the bridge meets them: loads the DLL, calls its exports and plays the scripts.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/tw-exports.h"
#include "standins/stage/stage.h"

using Lines = std::vector<std::wstring>;

// One record of a command. It points at the caller's text.
struct Argument : Value {
    Argument(const wchar_t* text) : Value(TwTextArgument(text)) {}
    Argument(const std::wstring& text) : Argument(text.c_str()) {}
    Argument(bool flag) : Value(TwFlagArgument(flag)) {}
    Argument(int number);
    Argument(TwJsFunction function);
};

struct Reply {
    explicit operator bool() const { return succeeded; }

    bool succeeded;
    std::wstring result;  // true, false, 7, "text" or empty
};

// What a script function answers, by the name of the call. Every other call succeeds with an empty text.
using Answers = std::map<std::wstring, std::wstring>;

// One at a time in a process. It hears the stand-in DLLs' steps for its life.
class Browser : private StageDirector {
public:
    // The DLL beside this program.
    static std::wstring BuiltDll();

    explicit Browser(const std::wstring& dll = BuiltDll());
    Browser(const Browser&) = delete;
    // Uninitialises and unloads a bridge that is still loaded.
    virtual ~Browser();

    Reply Send(std::vector<Argument> command);
    HRESULT Attach(const std::wstring& path) const;
    HRESULT Detach() const;
    // Gives back the browser's own reference.
    void Unload();
    bool IsBridgeLoaded() const;

    // A function with a pointer of its own for each name. Its calls are steps: "script NAME: Call(argument, ...)".
    TwJsFunction Script(const std::wstring& name, Answers answers = {});

    // The steps since the last call.
    Lines TakeSteps();

    // Steps that start with one of these fail.
    Lines failing;
    // Runs inside each step.
    std::function<void(const std::wstring& line, IUnknown* subject)> onStep;
    decltype(&::tw) tw;

private:
    struct ScriptFunction {
        std::wstring name;
        Answers answers;
    };

    static constexpr size_t kMostScripts = 8;

    template <size_t kIndex>
    static bool Entry(int argc, Value* argv, Value* result);
    bool OnStep(const wchar_t* line, IUnknown* subject) override;

    const std::wstring m_dll;
    HMODULE m_module;
    std::vector<ScriptFunction> m_scripts;
    Lines m_steps;
};

// The add-on's description of a page with these input fields, each given as its name and its type.
std::wstring FieldList(const std::vector<std::pair<std::wstring, std::wstring>>& fields);
