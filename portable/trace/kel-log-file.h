// The library's daily log.
#pragma once

#include <windows.h>

#include "portable/base/kel-lock.h"
#include "portable/file/kel-file.h"
#include "portable/text/kel-string.h"

// Appends lines to a file that others may read and write meanwhile. It writes nothing until it is given a place.
class CKelLogFile {
public:
    CKelLogFile() = default;
    CKelLogFile(const CKelLogFile&) = delete;
    CKelLogFile& operator=(const CKelLogFile&) = delete;
    ~CKelLogFile() { Close(false); }

    // The log is "name" in `folder` or, when `dated`, one "name-2013-03-05.log" a day.
    void SetPlace(const CKelString& folder, const CKelString& name, bool dated);
    // A file that cannot be opened disables the log until Close(true).
    void Close(bool enable);

    CKelString GetPath() const;  // empty until there is a file name
    CKelString GetFolder() const { return m_folder; }

    // None adds a line end; LF is written as CR LF. The last two put the local time in front.
    void Write(const CKelStringA& text, const CKelStringA& prefix);
    void WriteTimed(const CKelString& text);
    void Printf(const wchar_t* format, ...);

private:
    void FollowDate();
    bool EnsureOpen();

    CKelString m_folder;
    CKelString m_prefix;
    CKelString m_fileName;
    bool m_dated = false;
    int m_day = -1;
    CKelFile m_file;
    bool m_enabled = true;
};

constexpr int kKelLogLevelOff = 9;

extern CKelLogFile g_kelLog;
extern CKelLock g_csKelLog;
extern int g_nKelLogLevel;
