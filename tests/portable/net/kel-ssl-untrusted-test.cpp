// TLS in a process that has no trusted roots.
#include "portable/file/kel-path.h"
#include "portable/net/kel-socket.h"
#include "tests/portable/net/recording-progress.h"
#include "tests/support/peer-environment.h"
#include "tests/support/test.h"

// Connects once over TLS without a file of roots beside the executable, and checks both the
// refusal and the single log line that explains it.
TEST_CASE("without the file of roots no server is trusted, and the log says why, once") {
    RecordingProgress progress;
    CKelSocket socket;
    KelResult code = KelResult::Ok;
    CKelString text;
    socket.SetProgress(&progress);
    CHECK_FALSE(socket.Connect("localhost", PeerPort("APACHE_TLS_PORT"), true, code, text));
    CHECK(code == KelResult::Security);
    CHECK(text.Find(KelFormat(L"[negotiating SSL localhost:%d]: No Certificate or it does not verify (error ",
                              PeerPort("APACHE_TLS_PORT"))) == 0);

    INFO(progress.log);
    const CKelString start = L"2 SSL: Cannot load trusted root certificates from '" + KelGetExeFolder();
    // The folder comes without a trailing backslash, so one is added in front of the file name.
    CHECK(progress.log.Find(start + L"\\cacert.pem': error:") == 0);
    // Searching from index 1 passes over the hit at 0, so a second copy of the line would be
    // found.
    CHECK(progress.log.Find(start, 1) < 0);
}
