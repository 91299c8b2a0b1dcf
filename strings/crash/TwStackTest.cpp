// Walks a failing stack with dbghelp.
#include "strings/crash/TwStackTest.h"

#include <dbghelp.h>

#include <algorithm>

#include "portable/base/kel-base.h"
#include "portable/file/kel-path.h"
#include "portable/trace/kel-mini-trace.h"
#include "strings/crash/TwCrashTurn.h"

namespace {

constexpr const wchar_t* kOwnModulePrefixes[] = {L"tarnwi", L"tw-fir", L"tw-np-", L"nptarn"};
constexpr int kPrefixLength = 6;
constexpr int kModulePathUnits = 360;
constexpr int kMostFrames = 250;

class CStackWalker {
public:
    explicit CStackWalker(const CONTEXT& context) : m_context(context) {
        m_frame.AddrPC = {context.Eip, 0, AddrModeFlat};
        m_frame.AddrStack = {context.Esp, 0, AddrModeFlat};
        m_frame.AddrFrame = {context.Ebp, 0, AddrModeFlat};
    }

    bool Load() {
        m_dbghelp.Attach(LoadLibraryW(L"DBGHELP.DLL"));
        m_walk = m_dbghelp.GetProc<decltype(StackWalk64)>("StackWalk64");
        m_tableAccess = m_dbghelp.GetProc<decltype(SymFunctionTableAccess64)>("SymFunctionTableAccess64");
        m_moduleBase = m_dbghelp.GetProc<decltype(SymGetModuleBase64)>("SymGetModuleBase64");
        return Have(m_dbghelp.Get(), L"!EXT\n", L"Cannot load dbghelp.dll\n") &&
               Have(m_walk, L"!EXT2\n", L"Cannot retrieve address of StackWalk64") &&
               Have(m_tableAccess, L"!EXT3\n", L"Cannot retrieve address of SymFunctionTableAccess64") &&
               Have(m_moduleBase, L"!EXT4\n", L"Cannot retrieve address of SymGetModuleBase64");
    }

    DWORD64 ProgramCounter() const { return m_frame.AddrPC.Offset; }

    // Moves to the calling frame.
    bool Next() {
        // The first call only takes up the faulting frame, whose address would then look like a walker that is stuck.
        if (!std::exchange(m_started, true) && !Step())
            return false;
        return Step();
    }

private:
    static bool Have(bool present, const wchar_t* shortLine, const wchar_t* longLine) {
        if (!present)
            KelMiniTrace(shortLine, longLine);
        return present;
    }

    bool Step() {
        return m_walk(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &m_frame, &m_context, nullptr,
                      m_tableAccess, m_moduleBase, nullptr);
    }

    CKelModule m_dbghelp;
    decltype(StackWalk64)* m_walk = nullptr;
    decltype(SymFunctionTableAccess64)* m_tableAccess = nullptr;
    decltype(SymGetModuleBase64)* m_moduleBase = nullptr;
    CONTEXT m_context;
    STACKFRAME64 m_frame = {};
    bool m_started = false;
};

HMODULE ModuleAt(DWORD64 address) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &region, sizeof(region)))
        return nullptr;
    return static_cast<HMODULE>(region.AllocationBase);
}

bool IsOwnModule(HMODULE module) {
    wchar_t path[kModulePathUnits];
    const int length = GetModuleFileNameW(module, path, kModulePathUnits);
    const CKelString prefix = KelPathGetFileName(CKelString(path, length)).Left(kPrefixLength);
    return std::ranges::any_of(kOwnModulePrefixes, [&](const wchar_t* own) { return lstrcmpiW(prefix, own) == 0; });
}

bool FindOwnFrame(CStackWalker& walker) {
    // Frames outside any module are not counted, so a broken chain of them needs a bound of its own.
    constexpr int kMostSteps = 16 * kMostFrames;
    DWORD64 previous = 0;
    int counted = 0;
    for (int step = 0; step < kMostSteps && counted < kMostFrames; ++step) {
        if (const HMODULE module = ModuleAt(walker.ProgramCounter())) {
            if (std::exchange(previous, walker.ProgramCounter()) == walker.ProgramCounter())
                return false;
            if (IsOwnModule(module))
                return true;
            ++counted;
        }
        if (!walker.Next())
            break;
    }
    return false;
}

}  // namespace

bool TwIsOwnModuleOnStack(EXCEPTION_POINTERS* pointers, bool& found) {
    found = false;
    CStackWalker walker(*pointers->ContextRecord);
    if (!walker.Load())
        return false;
    // Taken for a stack that cannot be walked, the failure would be reported, and the report would not wait either.
    TwRunInCrashTurn(g_dbghelpTurn, pointers, [&] { found = FindOwnFrame(walker); });
    return true;
}
