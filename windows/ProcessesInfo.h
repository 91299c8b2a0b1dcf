// Texts about the running processes, this process's modules and its memory.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

struct KelListStyle {
    bool versions;
    bool blanksToCaret;
    const wchar_t* separator;
};

// The working object of one listing.
class CKelProcessesInfo {
public:
    // Finds the tool-help functions. Using the object without them is a fatal assertion.
    [[nodiscard]] bool Init();

    // Taken once and owned by the object; INVALID_HANDLE_VALUE on failure.
    HANDLE GetProcessSnapshot();

    // The names in lower case, or a placeholder when no snapshot can be had.
    CKelString ListProcesses(const KelListStyle& style);
    CKelString ListModules(const KelListStyle& style) const;

private:
    HANDLE TakeSnapshot(DWORD contents) const;

    CKelModule m_kernel32;
    decltype(&CreateToolhelp32Snapshot) m_createSnapshot = nullptr;
    decltype(&Process32FirstW) m_firstProcess = nullptr;
    decltype(&Process32NextW) m_nextProcess = nullptr;
    decltype(&Module32FirstW) m_firstModule = nullptr;
    decltype(&Module32NextW) m_nextModule = nullptr;
    CKelHandle m_processSnapshot;
};

// Replaces `text` by "*Modules*:", the modules, "*Processes*:" and the processes, each followed by `separator` (null:
// LF). With `versions`, a name is followed by ":1.2.3.4" where its file has one. A failure leaves a line that says so.
void TwGetProcessAndModuleList(CKelString& text, bool versions, bool blanksToCaret, const wchar_t* separator = nullptr);

// Two sections of the crash report's system information.
void TwAppendProcessesInfo(CKelString& text);
void TwAppendMemoryInfo(CKelString& text);
