// The deflate compressor against zlib at the same level, and the memory that zipping a large file takes.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "strings/zip/KelDeflate.h"
#include "strings/zip/KelZip.h"
#include "tests/support/temp-folder.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kInputSize = 4 * kMiB;
constexpr size_t kBufferSize = 16384;

// Log lines of made-up words, a few of them common and most of them rare.
std::string MakeText() {
    std::mt19937 random(1);
    std::vector<std::string> words(5000);
    for (std::string& word : words)
        std::generate_n(std::back_inserter(word), 2 + random() % 9,
                        [&] { return "eeettaaooiinnsshrdlcumwfgypbvk"[random() % 30]; });
    std::string text;
    for (unsigned time = 0; text.size() < kInputSize; time += random() % 500) {
        text += std::to_string(time) + " [" + std::to_string(1000 + random() % 4) + "]";
        for (int count = 4 + random() % 10; count > 0; --count)
            text += ' ' + words[static_cast<size_t>(std::pow(words.size(), random() % 10000 / 10000.0)) - 1];
        text += "\r\n";
    }
    return text;
}

// Machine code and tables: the start of this program's own file.
std::string ReadBinary() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string bytes(kInputSize, 0);
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    BenchRequire(file.read(bytes.data(), bytes.size()).good(), "the program is large enough to be the input");
    return bytes;
}

struct CountingIo final : CKelDeflateIo {
    explicit CountingIo(std::string_view input) : rest(input) {}

    uint32_t ReadInput(std::span<uint8_t> room) override {
        const size_t count = rest.copy(reinterpret_cast<char*>(room.data()), room.size());
        rest.remove_prefix(count);
        return count;
    }
    bool WriteOutput(std::span<const uint8_t> bytes) override {
        written += bytes.size();
        return true;
    }

    std::string_view rest;
    size_t written = 0;
};

size_t OurSize(const std::string& input) {
    CountingIo io(input);
    uint8_t buffer[kBufferSize];
    BenchRequire(std::make_unique<CKelDeflateState>()->Compress(io, buffer), "compressing");
    return io.written;
}

size_t YardstickSize(const std::string& input) {
    constexpr int kLevel = 8;
    constexpr int kDefaultMemoryLevel = 8;
    z_stream stream{};
    BenchRequire(deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, kDefaultMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK,
                 "starting the yardstick");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = input.size();
    Bytef buffer[kBufferSize];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = deflate(&stream, Z_FINISH);
    }
    const size_t size = stream.total_out;
    deflateEnd(&stream);
    BenchRequire(status == Z_STREAM_END, "the yardstick's compressing");
    return size;
}

void Compare(const std::string& title, const std::string& input) {
    size_t ours = 0;
    size_t yardstick = 0;
    ReportTimes((title + ", time / zlib level 8").c_str(), [&] { ours = OurSize(input); },
                [&] { yardstick = YardstickSize(input); }, 1.1);
    ReportRatio((title + ", size / zlib level 8").c_str(), ours / 1024.0, yardstick / 1024.0, "KiB", 1.01);
}

void MeasureDeflate() {
    Compare("Deflate, 4 MiB of text", MakeText());
    Compare("Deflate, 4 MiB of binary", ReadBinary());
}

// Mostly zeros, like a dump of memory, which also keeps the run short.
void WriteLargeFile(const std::wstring& path) {
    std::string piece = MakeText().substr(0, kMiB / 16);
    piece.resize(kMiB);
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    for (int i = 0; i < 256; ++i)
        file << piece;
    BenchRequire(file.flush().good(), "writing the large file");
}

void MeasureZipMemory() {
    const TempFolder folder;
    const std::wstring source = folder.Path(L"large.dmp");
    const std::wstring archive = folder.Path(L"large.zip");
    WriteLargeFile(source);
    const auto work = [&] {
        CKelZipHolder zip(KelZipCreate(archive.c_str()));
        BenchRequire(KelZipAddFile(zip, L"large.dmp", source.c_str()) == KelZipResult::Ok &&
                         KelZipClose(zip.Detach()) == KelZipResult::Ok,
                     "zipping the large file");
    };
    ReportAddedMemory("Zipping a 256 MiB file", work, 1);
}

const Bench kDeflate("zip-deflate", MeasureDeflate);
const Bench kZipMemory("zip-memory", MeasureZipMemory);

}  // namespace
