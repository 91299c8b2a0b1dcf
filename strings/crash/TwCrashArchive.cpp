// Makes the archive's members, in their order.
#include "strings/crash/TwCrashArchive.h"

#include <climits>

#include "portable/file/kel-file.h"
#include "portable/trace/kel-mini-trace.h"
#include "portable/trace/kel-trace.h"
#include "strings/crash/TwCrashDialogs.h"
#include "strings/crash/TwCrashNotes.h"
#include "strings/crash/TwMinidump.h"
#include "strings/crash/TwSystemInfo.h"
#include "strings/zip/KelZip.h"
#include "windows/ProcessesInfo.h"

namespace {

constexpr int kMostReportsInASecond = 999;
constexpr int kArchivePathUnits = MAX_PATH - 1;
constexpr int kWholeName = INT_MAX;

CKelString FileNameStamp(const SYSTEMTIME& time) {
    return KelFormat(L"%d%02d%02d-%02d%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                     time.wSecond);
}

CKelString CannotCreateArchive(const CKelString& path) {
    return L"cannot create ZIP file " + path;
}

// Creates the first of `stem` + `extension` and the names with "-001" to "-999" before `extension`, each cut to
// `units`, that no file or folder has yet. The creation is what reserves a name, so that only one report can have it.
// A name that the cut gives to several numbers is tried once. The search ends at a failure of another kind; `path`
// then holds the last name tried, and the last error says why.
bool ReserveFile(const CKelString& stem, const wchar_t* extension, int units, DWORD attributes, CKelString& path) {
    path = CKelString();
    for (int number = 0; number <= kMostReportsInASecond; ++number) {
        const CKelString name =
            (stem + (number > 0 ? KelFormat(L"-%03d", number) : CKelString()) + extension).Left(units);
        if (name == path)
            continue;
        path = name;
        const CKelHandle reserved(
            CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attributes, nullptr));
        const DWORD error = GetLastError();
        if (reserved)
            return true;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

CKelStringA ToUtf8WithCrLf(const CKelString& text) {
    CKelStringA bytes = KelToUtf8(text);
    bytes.Replace("\r\n", "\n");
    bytes.Replace("\n", "\r\n");
    return bytes;
}

bool ReserveDumpFile(const CKelString& tempFolder, const SYSTEMTIME& time, CKelString& path, CKelString& reason) {
    return ReserveFile(tempFolder + L"_twd-" + FileNameStamp(time), L".tmp", kWholeName, FILE_ATTRIBUTE_TEMPORARY,
                       path) ||
           KelFail(reason, KelFormat(L"Cannot create minidump file %s: %x", path.GetString(), GetLastError()));
}

class CArchiveBuilder {
public:
    CArchiveBuilder(CTwCrashProgressDialog& progress, const CKelString& path, CKelString& error)
        : m_progress(progress), m_path(path), m_error(error) {}

    bool Create() {
        m_progress.SetMessage(L"---creating zip file---");
        GetLocalTime(&m_started);
        m_zip.Attach(KelZipCreate(m_path));
        return m_zip || KelFail(m_error, CannotCreateArchive(m_path));
    }

    bool AddSystemInfo() {
        Announce(L"_sysinfo.txt");
        CKelString text;
        TwAppendMemoryInfo(text);
        text += L"\n" + TwGetScreenInfoLine();
        TwAppendProcessesInfo(text);
        return AddBytes(KelToUtf8(text));
    }

    bool AddMinidump(const CKelString& tempFolder, EXCEPTION_POINTERS* pointers, const CKelString& message) {
        CKelString dumpPath, reason;
        const bool reserved = ReserveDumpFile(tempFolder, m_started, dumpPath, reason);
        TwLogCrashEntry(message + L"\r\nThe dump file is located at: " + dumpPath);
        if (!reserved)
            return AddDumpFailure(CKelString(), reason);
        if (!TwWriteMinidumpFile(pointers, dumpPath, reason))
            return AddDumpFailure(dumpPath, reason);
        Announce(L"minidump.dmp");
        return AddFile(dumpPath);
    }

    bool AddDebugLog() {
        if (g_szTraceFile[0] == 0 || !KelFileExists(g_szTraceFile))
            return true;
        Announce(L"_twlog.txt");
        const KelZipResult result = KelZipAddFile(m_zip, m_member, g_szTraceFile);
        return result == KelZipResult::FileError || Added(result);
    }

    bool AddVersionInfo(bool memoryFull) {
        const SYSTEMTIME& at = m_started;
        const CKelString stamp = KelFormat(L"%04d/%02d/%02d %02d%02d%02d.%03d\n", at.wYear, at.wMonth, at.wDay,
                                           at.wHour, at.wMinute, at.wSecond, at.wMilliseconds);
        const CKelString text = stamp + TwGetSystemInfoText() + L"\n" + TwGetMemoryStatusLine() + L"\n" +
                                (memoryFull ? L"OUT OF MEMORY" : L"");
        Announce(L"_versioninfo.txt");
        return AddBytes(ToUtf8WithCrLf(text));
    }

    bool AddMiniTrace() {
        wchar_t units[kKelMiniTraceUnits];
        const CKelString text(units, KelMiniTraceCopy(units, kKelMiniTraceUnits));
        Announce(L"_minitrace.txt");
        return AddBytes(ToUtf8WithCrLf(text));
    }

    bool Close() {
        m_progress.SetMessage(L"---closing zip file---");
        return KelZipClose(m_zip.Detach()) == KelZipResult::Ok || KelFail(m_error, L"cannot close ZIP file " + m_path);
    }

private:
    // Names the member that is added next.
    void Announce(const wchar_t* member) {
        m_member = member;
        m_progress.SetMessage(L"Add file: " + m_member);
    }

    // Without a `dumpPath`, no file is this report's to hold the reason.
    bool AddDumpFailure(const CKelString& dumpPath, const CKelString& reason) {
        TwShowReportFailure(L"Cannot dump: " + reason);
        const CKelStringA bytes = KelToUtf8(reason);
        KelResult code = KelResult::Ok;
        CKelString text;
        const bool written = !dumpPath.IsEmpty() && KelWriteFileFromString(dumpPath, bytes, code, text);
        Announce(L"minidump.err");
        // What kept the dump from its file may keep the reason from it too.
        return written ? AddFile(dumpPath) : AddBytes(bytes);
    }

    bool AddFile(const wchar_t* source) { return Added(KelZipAddFile(m_zip, m_member, source)); }

    bool AddBytes(const CKelStringA& bytes) {
        return Added(KelZipAddMemory(m_zip, m_member, bytes.GetString(), bytes.GetLength()));
    }

    bool Added(KelZipResult result) {
        return result == KelZipResult::Ok || KelFail(m_error, L"cannot add " + m_member + L" to ZIP file " + m_path);
    }

    CTwCrashProgressDialog& m_progress;
    const CKelString& m_path;
    CKelString& m_error;
    CKelZipHolder m_zip;
    SYSTEMTIME m_started = {};
    CKelString m_member;
};

}  // namespace

bool TwReserveCrashArchivePath(const CKelString& folder, const SYSTEMTIME& time, CKelString& path, CKelString& error) {
    const CKelString stem = KelPathRemoveBackslash(folder) + L"\\_twcrash-" + FileNameStamp(time);
    return ReserveFile(stem, L".zip", kArchivePathUnits, FILE_ATTRIBUTE_NORMAL, path) ||
           KelFail(error, CannotCreateArchive(path));
}

bool TwBuildCrashArchive(CTwCrashProgressDialog& progress, const CKelString& archivePath, const CKelString& tempFolder,
                         EXCEPTION_POINTERS* pointers, const CKelString& message, bool memoryFull, CKelString& error) {
    CArchiveBuilder archive(progress, archivePath, error);
    return archive.Create() && archive.AddSystemInfo() && archive.AddMinidump(tempFolder, pointers, message) &&
           archive.AddDebugLog() && archive.AddVersionInfo(memoryFull) && archive.AddMiniTrace() && archive.Close();
}
