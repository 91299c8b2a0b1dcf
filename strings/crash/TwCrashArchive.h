// The crash archive: a zip file with a minidump, the logs and texts about the system.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

class CTwCrashProgressDialog;

// Creates the archive's file, empty, so that no other report takes its name: `folder` followed by "\_twcrash-", the
// UTC `time` and ".zip", cut to MAX_PATH - 1 units. When a file or folder has that name, "-001" to "-999" goes before
// ".zip". False, with the last name tried in `path`, when the cut leaves no free name or the file cannot be made.
[[nodiscard]] bool TwReserveCrashArchivePath(const CKelString& folder, const SYSTEMTIME& time, CKelString& path,
                                             CKelString& error);

// True only when the archive is whole. A dump that cannot be taken is shown to the user and gives way to a member
// with the reason. A debug log that cannot be read is left out.
// `tempFolder` ends in a backslash; the dump's own file stays there.
[[nodiscard]] bool TwBuildCrashArchive(CTwCrashProgressDialog& progress, const CKelString& archivePath,
                                       const CKelString& tempFolder, EXCEPTION_POINTERS* pointers,
                                       const CKelString& message, bool memoryFull, CKelString& error);
