// The crash archive: a zip file with a minidump, the logs and texts about the system.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

class CTwCrashProgressDialog;

// `folder` followed by "\_twcrash-", the UTC date and time, and ".zip".
CKelString TwMakeCrashArchivePath(const CKelString& folder);

// True only when the archive is whole. A dump that cannot be taken is shown to the user and gives way to a member
// with the reason. A debug log that cannot be read is left out.
// `tempFolder` ends in a backslash; the dump's own file stays there.
[[nodiscard]] bool TwBuildCrashArchive(CTwCrashProgressDialog& progress, const CKelString& archivePath,
                                       const CKelString& tempFolder, EXCEPTION_POINTERS* pointers,
                                       const CKelString& message, bool memoryFull, CKelString& error);
