// Large bodies through the HTTP client, to and from a server thread on loopback.
#include "tests/peers/scripted-server.h"

#include <wininet.h>

#include "bench/bench.h"
#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http.h"
#include "tests/support/temp-folder.h"

namespace {

constexpr int kMiB = 1 << 20;

ScriptedReply SizedReply(int mebibytes) {
    return {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(mebibytes * kMiB) + "\r\n\r\n",
            .block = std::string(kMiB, 'x'),
            .repeats = mebibytes};
}

ScriptedReply ChunkedReply(int mebibytes) {
    constexpr int kChunkSize = 0x1000;
    std::string block;
    for (int size = 0; size < kMiB; size += kChunkSize)
        block += "1000\r\n" + std::string(kChunkSize, 'x') + "\r\n";
    return {.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
            .block = block,
            .repeats = mebibytes,
            .tail = "0\r\n\r\n"};
}

void Perform(const ScriptedServer& server, const char* method, CKelHttpTransaction& transaction) {
    CKelHttpRequestOptions options;
    options.url = CKelString(server.Url().c_str());
    options.useProxy = false;
    KelResult code = KelResult::Ok;
    CKelString text;
    BenchRequire(KelHttpPerform(transaction, options, method, nullptr, code, text), "the request succeeds");
}

void Download(const ScriptedServer& server, const std::wstring& path, int64_t size) {
    CKelHttpTransaction transaction;
    transaction.body.fileName = path.c_str();
    Perform(server, "GET", transaction);
    BenchRequire(transaction.body.length == size, "the whole body arrives");
}

void DownloadWithWinInet(const ScriptedServer& server, const std::wstring& path, int64_t size) {
    using Handle = CKelHolder<HINTERNET, InternetCloseHandle>;
    const Handle session(InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    const Handle request(InternetOpenUrlA(session, server.Url().c_str(), nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    const CKelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    char block[0x8000];
    DWORD count = 0;
    int64_t total = 0;
    while (InternetReadFile(request, block, sizeof(block), &count) && count > 0 &&
           WriteFile(file, block, count, &count, nullptr))
        total += count;
    BenchRequire(total == size, "WinINet writes the whole body");
}

void MeasureDownload() {
    const ScriptedServer server{SizedReply(64)};
    const TempFolder folder;
    const std::wstring path = folder.Path(L"download");
    ReportTimes(
        "HTTP, 64 MiB to a file / a WinINet read loop", [&] { Download(server, path, 64 * kMiB); },
        [&] { DownloadWithWinInet(server, path, 64 * kMiB); }, 1.0);
}

void MeasureChunks() {
    const ScriptedServer chunked{ChunkedReply(16)};
    const ScriptedServer sized{SizedReply(16)};
    ReportTimes(
        "HTTP, 16 MiB in 4 KiB chunks / with a length", [&] { Download(chunked, L"", 16 * kMiB); },
        [&] { Download(sized, L"", 16 * kMiB); }, 2.0);
}

void MeasureUpload() {
    constexpr int kSize = 256 * kMiB;
    const ScriptedServer server([](const ScriptedRequest&) { return Answer("200 OK"); }, ScriptedServer::Mode::Sink);
    const TempFolder folder;
    const std::wstring path = folder.Path(L"upload");
    {
        const CKelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        BenchRequire(SetFilePointer(file, kSize, nullptr, FILE_BEGIN) == kSize && SetEndOfFile(file),
                     "the file is made");
    }
    const auto upload = [&] {
        CKelFileChunkReader reader;
        reader.SetPath(path.c_str());
        CKelHttpTransaction transaction;
        transaction.bodySource = &reader;
        Perform(server, "POST", transaction);
    };
    ReportAddedMemory("HTTP, 256 MiB upload from a file", upload, 2.0);
    BenchRequire(server.Requests().back().bodySize == kSize, "the whole file arrives");
}

const Bench kHttp("http", [] {
    MeasureDownload();
    MeasureChunks();
    MeasureUpload();
});

}  // namespace
