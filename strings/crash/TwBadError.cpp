// The steps of a report, from the log entry to the ticket page.
#include "strings/crash/TwBadError.h"

#include <optional>
#include <utility>

#include "platform/seh-guard.h"
#include "portable/base/kel-tls.h"
#include "portable/file/kel-path.h"
#include "portable/trace/kel-mini-trace.h"
#include "strings/crash/TwCrashArchive.h"
#include "strings/crash/TwCrashDialogs.h"
#include "strings/crash/TwCrashNotes.h"
#include "strings/crash/TwCrashTurn.h"
#include "strings/crash/TwCrashUpload.h"
#include "strings/crash/TwSystemInfo.h"
#include "tw-settings.h"
#include "windows/KelFile.h"
#include "windows/ProcessesInfo.h"

namespace {

constexpr char kUploadPath[] = "/php/error-tw.php";
constexpr UINT kAlarmStyle = MB_SYSTEMMODAL | MB_ICONERROR;
// Room for what a report takes at once: dbghelp and its dump, the archive's buffers, the dialogs. A whole report was
// seen to run in less.
constexpr SIZE_T kReportRoom = 1 << 20;

// Software that is known to crash the processes around it.
const struct Culprit {
    const wchar_t* modules[2];
    const wchar_t* logNote;
    const wchar_t* advice;
} kCulprits[] = {
    {{L"kmw_dll.dll", L"shw95dll.dll"},
     L"\r\nkmw_dll or shw95dll found",
     L"You have Kensington Mouse Works software\nthat was reported to crash other processes.\n"
     L"Such crash just occurred and KMW_DLL.DLL or SHW95DLL.DLL is in memory.\n"
     L"Uninstall KMW -- you mouse will work without it."},
    {{L"gdiwxp.dll"},
     L"\r\ngdiwxp.dll found",
     L"You have GDIWXP.DLL which is password stealing software\nthat was reported to crash other processes.\n"
     L"Such crash just occurred and GDIWXP.DLL is in memory.\n"
     L"Remove GDIWXP.DLL using spyware removal tool or manually."},
};

const Culprit* FindCulprit() {
    CKelString list;
    TwGetProcessAndModuleList(list, false, true);
    for (const Culprit& culprit : kCulprits) {
        for (const wchar_t* module : culprit.modules) {
            if (module && list.Find(module) >= 0)
                return &culprit;
        }
    }
    return nullptr;
}

// A last error that says so may be left from a shortage that is over, so the report asks for its room itself.
bool IsMemoryShort() {
    void* const room = VirtualAlloc(nullptr, kReportRoom, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room)
        VirtualFree(room, 0, MEM_RELEASE);
    return !room;
}

// Remembers the exception as the thread's last reported one, and tells whether it already was. The pointers lie on
// the stack, so any later exception at the same depth has the same ones.
bool WasReportedLast(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD record = pointers ? *pointers->ExceptionRecord : EXCEPTION_RECORD{};
    const ULONG_PTR operand = record.NumberParameters > 1 ? record.ExceptionInformation[1] : 0;
    const std::pair<KelTlsSlot, void*> traits[] = {
        {KelTlsSlot::LastReportedException, pointers},
        {KelTlsSlot::LastReportedCode, ULongToPtr(record.ExceptionCode)},
        {KelTlsSlot::LastReportedAddress, record.ExceptionAddress},
        {KelTlsSlot::LastReportedOperand, ULongToPtr(operand)},
    };
    bool same = true;
    for (const auto& [slot, value] : traits) {
        same = same && g_kelTls.GetSlot(slot) == value;
        g_kelTls.SetSlot(slot, value);
    }
    return same;
}

void OpenTicketPage(bool uploaded) {
    const CKelString url = CKelString(kTicketPageUrl) + (uploaded ? L"?describe_coredump" : L"");
    CKelString error;
    if (!KelShellEx(url, L"open", nullptr, false, nullptr, nullptr, error, false))
        TwShowReportFailure(L"Cannot show web page: " + error);
}

// Owns the dialogs, so that they go with it even when a fault abandons the frames of Run.
class CReport {
public:
    CReport(EXCEPTION_POINTERS* pointers, const CKelString& message) : m_pointers(pointers), m_message(message) {
        g_kelTls.SetSlot(KelTlsSlot::ReportInProgress, this);
    }
    ~CReport() { g_kelTls.SetSlot(KelTlsSlot::ReportInProgress, nullptr); }

    static bool IsInProgress() { return g_kelTls.GetSlot(KelTlsSlot::ReportInProgress) != nullptr; }

    // One report at a time: another thread's report waits until this one has ended, its question answered.
    void Run(bool memoryFull) {
        TwOpenDebugLog(nullptr);
        TwRunInCrashTurn(
            g_reportTurn, m_pointers, [&] { Report(memoryFull); },
            [&] { TwLogCrashEntry(m_message + L"\r\nWaits for the report of another thread"); });
    }

private:
    void Report(bool memoryFull) {
        if (memoryFull)
            return TellMemoryIsFull();
        TwCheckModuleSignature();
        TwLogCrashEntry(L"Tarnwick.dll signature: " + g_strModuleSignatureState);
        if (const Culprit* culprit = FindCulprit())
            return Blame(*culprit);
        if (!WriteArchive() || !UserAgrees())
            return;
        const bool uploaded = Upload();
        if (!uploaded || m_question->ShouldOpenTicketPage())
            OpenTicketPage(uploaded);
    }

    void TellMemoryIsFull() {
        TwLogCrashEntry(m_message + L"\r\nMemory is full");
        MessageBoxW(nullptr,
                    L"NOT ENOUGH system RESOURCES or MEMORY.\nTo reduce memory requirements, CLOSE unused windows.\n"
                    L"We strongly recomment to REBOOT now, because after\n"
                    L"resource/memory overflow many programs will become unstable.",
                    L"Out of Resources/Memory", kAlarmStyle);
    }

    void Blame(const Culprit& culprit) {
        TwLogCrashEntry(m_message + culprit.logNote);
        MessageBoxW(nullptr, culprit.advice, L"Exception in Tarnwick caused by Others", kAlarmStyle);
    }

    bool WriteArchive() {
        wchar_t tempFolder[MAX_PATH];
        const DWORD length = GetTempPathW(MAX_PATH, tempFolder);
        if (length == 0 || length >= MAX_PATH) {
            TwLogCrashEntry(m_message);
            return false;
        }
        m_progress.Create();
        m_progress.SetMessage(L"Tarnwick Crash");
        SYSTEMTIME now;
        GetSystemTime(&now);
        CKelString error;
        const bool reserved = TwReserveCrashArchivePath(tempFolder, now, m_archivePath, error);
        m_progress.SetMessage(L"\\" + KelPathGetFileName(m_archivePath));

        if (reserved && TwBuildCrashArchive(m_progress, m_archivePath, tempFolder, m_pointers, m_message, false, error))
            return true;
        m_progress.DestroyWindow();
        TwShowReportFailure(L"Cannot create diagnostic file: " + error);
        return false;
    }

    bool UserAgrees() { return m_question.emplace(m_archivePath).DoModal(GetActiveWindow()) == IDOK; }

    bool Upload() {
        m_progress.SetMessage(
            KelFormat(L"Sending Crash Report to %s:\n%s", kSupportHostName, m_archivePath.GetString()));
        CKelStringA response;
        KelResult code = KelResult::Ok;
        CKelString text;
        return TwUploadCrashReport(CKelStringA(TwGetProductVersion()), CKelStringA(kSupportHost), kUploadPath,
                                   m_archivePath, response, code, text);
    }

    EXCEPTION_POINTERS* const m_pointers;
    const CKelString& m_message;
    CKelString m_archivePath;
    CTwCrashProgressDialog m_progress;
    std::optional<CTwCrashQuestionDialog> m_question;
};

}  // namespace

void TwReportBadError(EXCEPTION_POINTERS* pointers, const CKelString& message, bool memoryFull, bool showDuplicates,
                      int) noexcept {
    memoryFull = memoryFull || (GetLastError() == ERROR_NOT_ENOUGH_MEMORY && IsMemoryShort());
    RunContained([&] {
        KelMiniTrace(L"BADE: mf=%d sd=%d msg=%s|\n", L"TwReportBadError: bMemoryFull=%d bShowDups=%d msg=[[%s]]\n",
                     memoryFull, showDuplicates, message.GetString());
        if (CReport::IsInProgress() || (!showDuplicates && WasReportedLast(pointers)))
            return;
        CReport report(pointers, message);
        RunContained([&] { report.Run(memoryFull); });
    });
}
