// What becomes of the crash archive when a part of it cannot be written.
#include "strings/crash/TwCrashArchive.h"

#include "portable/base/kel-osver.h"
#include "portable/trace/kel-mini-trace.h"
#include "standins/browser/user.h"
#include "strings/crash/TwCrashDialogs.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

struct Report : TempFolder {
    Report() {
        REQUIRE(KelInitOsInfo(error));
        KelMiniTrace(L"a line\n", L"");
    }

    bool Build(const std::wstring& archive, const std::wstring& dumpFolder) {
        return TwBuildCrashArchive(progress, archive.c_str(), dumpFolder.c_str(), nullptr, L"", false, error);
    }

    User user{IDCANCEL};
    CTwCrashProgressDialog progress;
    CKelString error;
};

}  // namespace

TEST_CASE_FIXTURE(Report, "an archive on a full disk is a failure") {
    CHECK_FALSE(Build(L"Z:\\dev\\full", Path(L"")));
    CHECK(error == L"cannot add _sysinfo.txt to ZIP file Z:\\dev\\full");
}

TEST_CASE_FIXTURE(Report, "a dump that cannot be written is shown, and its reason takes its place") {
    REQUIRE(Build(Path(L"crash.zip"), Path(L"missing\\")));
    REQUIRE(user.answered.size() == 1);
    CHECK(user.answered[0].text.starts_with(L"Cannot dump: Cannot create minidump file " + Path(L"missing\\_twd-")));
    const std::string archive = Read(L"crash.zip");
    CHECK(archive.find("minidump.err") != archive.npos);
    CHECK(archive.find("minidump.dmp") == archive.npos);
}
