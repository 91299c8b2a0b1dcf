// The crash archive's name, and what becomes of the archive when a part of it cannot be written.
#include "strings/crash/TwCrashArchive.h"

#include <set>
#include <vector>

#include "portable/base/kel-base.h"
#include "portable/base/kel-osver.h"
#include "portable/trace/kel-mini-trace.h"
#include "standins/browser/user.h"
#include "strings/crash/TwCrashDialogs.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

constexpr SYSTEMTIME kReportTime = {2013, 3, 2, 5, 14, 7, 9, 123};
constexpr wchar_t kStem[] = L"_twcrash-20130305-140709";

bool Reserve(const std::wstring& folder, CKelString& path, CKelString& error) {
    return TwReserveCrashArchivePath(folder.c_str(), kReportTime, path, error);
}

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

TEST_CASE("a report takes the first archive name of its second that no file or folder has, and leaves those alone") {
    const struct {
        std::vector<const wchar_t*> files, folders;
        const wchar_t* taken;
    } cases[] = {
        {{}, {}, L".zip"},
        {{L".zip"}, {}, L"-001.zip"},
        {{L".zip"}, {L"-001.zip"}, L"-002.zip"},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const std::wstring stem = folder.Path(kStem);
        for (const wchar_t* file : c.files)
            folder.Write(kStem + std::wstring(file), "earlier");
        for (const wchar_t* name : c.folders)
            REQUIRE(CreateDirectoryW((stem + name).c_str(), nullptr));
        CKelString path, error;
        CHECK(Reserve(folder.Path() + L"\\", path, error));
        CHECK(path == (stem + c.taken).c_str());
        CHECK(folder.Read(kStem + std::wstring(c.taken)).empty());
        for (const wchar_t* file : c.files)
            CHECK(folder.Read(kStem + std::wstring(file)) == "earlier");
    }
}

TEST_CASE("reports that name their archives at once each have one of their own") {
    constexpr int kReports = 8;
    const TempFolder folder;
    const CKelHandle start(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct Reservation {
        HANDLE start = nullptr;
        std::wstring folder;
        CKelString path;
        bool reserved = false;
    } reservations[kReports];
    std::vector<CKelHandle> threads;
    for (Reservation& reservation : reservations) {
        reservation.start = start;
        reservation.folder = folder.Path();
        const auto reserve = [](void* argument) WINAPI -> DWORD {
            auto& reservation = *static_cast<Reservation*>(argument);
            WaitForSingleObject(reservation.start, INFINITE);
            CKelString error;
            reservation.reserved = Reserve(reservation.folder, reservation.path, error);
            return 0;
        };
        threads.emplace_back(CreateThread(nullptr, 0, reserve, &reservation, 0, nullptr));
    }
    SetEvent(start);
    for (const CKelHandle& thread : threads)
        REQUIRE(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);

    std::set<std::wstring> paths;
    for (const Reservation& reservation : reservations) {
        CHECK(reservation.reserved);
        paths.insert(reservation.path.GetString());
    }
    CHECK(paths.size() == kReports);
}

TEST_CASE("in a folder so long that the cut name leaves no room for a number, a second report has no archive") {
    const TempFolder base;
    const std::wstring folder = base.MakeFolderOfLength(240);
    CKelString first, second, error;
    REQUIRE(Reserve(folder, first, error));
    CHECK(first == (folder + L"\\" + kStem + L".zip").substr(0, MAX_PATH - 1).c_str());
    CHECK_FALSE(Reserve(folder, second, error));
    CHECK(second == first);
    CHECK(error == L"cannot create ZIP file " + first);
}

TEST_CASE("where the cut name keeps only part of the number, a report takes the next number that the cut tells apart") {
    const TempFolder base;
    // The folder, the backslash and the stem leave three of the path's MAX_PATH - 1 units for what follows the stem.
    const std::wstring folder = base.MakeFolderOfLength(MAX_PATH - 1 - 3 - (std::size(kStem) - 1) - 1);
    for (const wchar_t* taken : {L".zi", L"-00", L"-01"}) {
        CAPTURE(taken);
        CKelString path, error;
        CHECK(Reserve(folder, path, error));
        CHECK(path == (folder + L"\\" + kStem + taken).c_str());
    }
}
