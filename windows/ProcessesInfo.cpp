// Texts about the running processes, this process's modules and its memory.
#include "windows/ProcessesInfo.h"

#include "platform/seh-guard.h"
#include "portable/base/kel-osver.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-mini-trace.h"
#include "windows/KelFile.h"

namespace {

constexpr char kStem[] = "ProcessesInfo";
enum Site { kNotInitialised = 539 };

template <class Function>
bool Bind(const CKelModule& module, const char* name, Function*& function) {
    function = module.GetProc<Function>(name);
    return function != nullptr;
}

void AppendEntry(CKelString& list, CKelString name, const wchar_t* path, const KelListStyle& style) {
    if (name.IsEmpty())
        name = L"-unknown-";
    if (style.blanksToCaret)
        name.Replace(L' ', L'^');
    if (!list.IsEmpty())
        list += style.separator;
    list += name;
    DWORD high = 0;
    DWORD low = 0;
    if (style.versions && KelGetFileVersion(path, high, low))
        list += L':' + KelFormatFileVersion(high, low);
}

CKelString ListEverything(CKelProcessesInfo& info, const KelListStyle& style) {
    if (!info.Init())
        return L"TwGetProcessAndModuleList: cannot init process info!!!\r\n";
    const CKelString processes = info.ListProcesses(style);
    const CKelString separator = style.separator;
    return L"*Modules*:" + separator + info.ListModules(style) + separator + L"*Processes*:" + separator + processes +
           separator;
}

void AppendMemoryLine(CKelString& text, uint64_t available, uint64_t total, const wchar_t* kind) {
    text.AppendFormat(L"There are %s free out of %s total bytes of %s.\r\n",
                      KelFormatNumberGrouped(available).GetString(), KelFormatNumberGrouped(total).GetString(), kind);
}

}  // namespace

bool CKelProcessesInfo::Init() {
    m_kernel32 = CKelModule(LoadLibraryW(L"KERNEL32.DLL"));
    // The snapshot function comes last: its presence stands for all five.
    return Bind(m_kernel32, "Process32FirstW", m_firstProcess) && Bind(m_kernel32, "Process32NextW", m_nextProcess) &&
           Bind(m_kernel32, "Module32FirstW", m_firstModule) && Bind(m_kernel32, "Module32NextW", m_nextModule) &&
           Bind(m_kernel32, "CreateToolhelp32Snapshot", m_createSnapshot);
}

HANDLE CKelProcessesInfo::TakeSnapshot(DWORD contents) const {
    if (!KelRequire(m_createSnapshot != nullptr, kStem, kNotInitialised))
        return INVALID_HANDLE_VALUE;
    const HANDLE snapshot = m_createSnapshot(contents, 0);
    return snapshot ? snapshot : INVALID_HANDLE_VALUE;
}

HANDLE CKelProcessesInfo::GetProcessSnapshot() {
    if (m_processSnapshot.Get() == nullptr)
        m_processSnapshot.Attach(TakeSnapshot(TH32CS_SNAPPROCESS));
    return m_processSnapshot;
}

CKelString CKelProcessesInfo::ListProcesses(const KelListStyle& style) {
    const HANDLE snapshot = GetProcessSnapshot();
    if (snapshot == INVALID_HANDLE_VALUE)
        return L"(no process snapshot)";
    CKelString list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = m_firstProcess(snapshot, &entry); more; more = m_nextProcess(snapshot, &entry)) {
        const CKelString name = KelPathGetFileName(entry.szExeFile);
        if (entry.szExeFile[0] && name != L"[System Process]" && name != L"System")
            AppendEntry(list, name, entry.szExeFile, style);
    }
    return list.MakeLower();
}

CKelString CKelProcessesInfo::ListModules(const KelListStyle& style) const {
    const CKelHandle snapshot(TakeSnapshot(TH32CS_SNAPMODULE));
    if (!snapshot)
        return L"(no modules snapshot)";
    CKelString list;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = m_firstModule(snapshot, &entry); more; more = m_nextModule(snapshot, &entry))
        AppendEntry(list, entry.szModule, entry.szExePath, style);
    return list.MakeLower();
}

void TwGetProcessAndModuleList(CKelString& text, bool versions, bool blanksToCaret, const wchar_t* separator) {
    const KelListStyle style = {versions, blanksToCaret, separator ? separator : L"\n"};
    CKelProcessesInfo info;
    // The listing runs in a process that has just failed, and must not take the report down with it.
    if (RunContained([&] { text = ListEverything(info, style); }))
        return;
    KelMiniTrace(L"!EX GPML\n", L"!!TwGetProcessAndModuleList: COREDUMP!!!\n");
    text = L"TwGetProcessAndModuleList: coredump!!!\r\n";
}

void TwAppendProcessesInfo(CKelString& text) {
    DWORD high = 0;
    DWORD low = 0;
    (void)KelGetModuleVersion(nullptr, high, low);
    text += L"--- Processes Info ---------\r\n";
    text.AppendFormat(L"Our Module: Path=%s Ver=%s\r\n", g_strExePath.GetString(),
                      KelFormatFileVersion(high, low).GetString());
    CKelString list;
    TwGetProcessAndModuleList(list, true, true, L"\r\n");
    text += list;
}

void TwAppendMemoryInfo(CKelString& text) {
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    text += L"--- Memory Info ------------\r\n";
    text.AppendFormat(L"%ld percent of memory is in use.\r\n", memory.dwMemoryLoad);
    AppendMemoryLine(text, memory.ullAvailPhys, memory.ullTotalPhys, L"physical memory");
    AppendMemoryLine(text, memory.ullAvailPageFile, memory.ullTotalPageFile, L"paging file");
    AppendMemoryLine(text, memory.ullAvailVirtual, memory.ullTotalVirtual, L"virtual memory");
}
