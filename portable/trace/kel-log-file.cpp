// The library's daily log.
#include "portable/trace/kel-log-file.h"

#include <cstdarg>
#include <ctime>

#include "platform/startup-order.h"
#include "portable/base/kel-time.h"
#include "portable/text/kel-string-util.h"

CKelLogFile g_kelLog TW_STARTUP(DailyLog);
CKelLock g_csKelLog TW_STARTUP(DailyLogLock);
int g_nKelLogLevel = 2;

namespace {

CKelStringA MakeLine(const CKelStringA& text, const CKelStringA& prefix) {
    CKelStringA line = prefix.IsEmpty() ? text : prefix + ' ' + text;
    line.Replace("\n", "\r\n");
    while (line.Replace("\r\r\n", "\r\n") > 0) {
    }
    return line;
}

}  // namespace

void CKelLogFile::SetPlace(const CKelString& folder, const CKelString& name, bool dated) {
    const CKelLockGuard guard(g_csKelLog);
    Close(true);
    m_folder = folder;
    m_prefix = name;
    m_fileName = dated ? CKelString() : name;
    m_dated = dated;
    m_day = -1;
}

// Takes no lock: at exit the log outlives it.
void CKelLogFile::Close(bool enable) {
    m_file.CloseQuietly();
    m_enabled = enable;
}

CKelString CKelLogFile::GetPath() const {
    return m_folder.IsEmpty() || m_fileName.IsEmpty() ? CKelString() : m_folder + L'\\' + m_fileName;
}

void CKelLogFile::Write(const CKelStringA& text, const CKelStringA& prefix) {
    const CKelLockGuard guard(g_csKelLog);
    if (g_nKelLogLevel == kKelLogLevelOff || !m_enabled)
        return;
    if (m_dated)
        FollowDate();
    KelResult code = KelResult::Ok;
    CKelString error;
    if (EnsureOpen() && !m_file.WriteString(MakeLine(text, prefix), code, error))
        Close(true);
}

void CKelLogFile::WriteTimed(const CKelString& text) {
    Write(KelToUtf8(text), KelToUtf8(KelFormatLocalTime(std::time(nullptr))));
}

void CKelLogFile::Printf(const wchar_t* format, ...) {
    if (g_nKelLogLevel == kKelLogLevelOff)
        return;
    CKelString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    WriteTimed(text);
}

void CKelLogFile::FollowDate() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int day = (now.wYear * 100 + now.wMonth) * 100 + now.wDay;
    if (day == m_day)
        return;
    Close(true);
    m_fileName = KelFormat(L"%s-%04d-%02d-%02d.log", m_prefix.GetString(), now.wYear, now.wMonth, now.wDay);
    m_day = day;
}

bool CKelLogFile::EnsureOpen() {
    const CKelString path = GetPath();
    if (!m_file.IsOpen() && !path.IsEmpty()) {
        m_file = CKelFile(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr),
                          path);
        m_enabled = m_file.IsOpen();
    }
    return m_file.IsOpen();
}
