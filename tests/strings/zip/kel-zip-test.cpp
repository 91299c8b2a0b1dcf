// What no finished archive shows: bad handles, the compressor's reads and writes, and the limit on code lengths.
#include "strings/zip/KelZip.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "strings/zip/KelDeflate.h"
#include "strings/zip/KelHuffman.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

struct MemoryIo final : CKelDeflateIo {
    explicit MemoryIo(std::string_view input) : rest(input) {}

    uint32_t ReadInput(std::span<uint8_t> room) override {
        const size_t count = rest.copy(reinterpret_cast<char*>(room.data()), std::min(room.size(), readLimit));
        rest.remove_prefix(count);
        return count;
    }
    bool WriteOutput(std::span<const uint8_t> bytes) override {
        output.append(bytes.begin(), bytes.end());
        return ++writes != failingWrite;
    }

    std::string_view rest;
    size_t readLimit = SIZE_MAX;
    std::string output;
    int writes = 0;
    int failingWrite = 0;
};

}  // namespace

TEST_CASE("bad handles and paths are refused") {
    const TempFolder folder;
    CHECK(!KelZipCreate(folder.Path(L"missing\\a.zip").c_str()));
    KelZipHandle other = {1, nullptr};
    for (const auto& [zip, result] :
         {std::pair{&other, KelZipResult::WrongHandle}, {nullptr, KelZipResult::BadArgument}}) {
        CHECK(KelZipAddFile(zip, L"a", L"a") == result);
        CHECK(KelZipAddMemory(zip, L"a", "a", 1) == result);
        CHECK(KelZipClose(zip) == result);
    }
    const CKelZipHolder zip(KelZipCreate(folder.Path(L"a.zip").c_str()));
    REQUIRE(zip);
    CHECK(KelZipAddMemory(zip, L"a", nullptr, 1) == KelZipResult::BadArgument);
    CHECK(KelZipAddFile(zip, L"a", nullptr) == KelZipResult::BadArgument);
}

TEST_CASE("the compressor takes short reads, fails with any write, and starts afresh after that") {
    std::mt19937 random(1);
    std::string input;
    std::generate_n(std::back_inserter(input), 32767, [&] { return static_cast<char>(random()); });
    std::generate_n(std::back_inserter(input), 70000, [&] { return static_cast<char>(random() % 32); });
    const auto state = std::make_unique<CKelDeflateState>();
    uint8_t buffer[16384];
    MemoryIo whole(input);
    REQUIRE(state->Compress(whole, buffer));

    for (int write = 1; write <= whole.writes; ++write) {
        MemoryIo failing(input);
        failing.failingWrite = write;
        CHECK(!state->Compress(failing, buffer));
        CHECK(failing.writes == write);
    }
    MemoryIo trickling(input);
    trickling.readLimit = 7;
    CHECK(state->Compress(trickling, buffer));
    CHECK((trickling.output == whole.output));
}

TEST_CASE("Fibonacci frequencies get a complete code within the length limit") {
    std::vector<uint16_t> frequencies = {1, 1};
    while (frequencies.size() < 21)
        frequencies.push_back(frequencies.end()[-1] + frequencies.end()[-2]);
    for (const int limit : {7, 15}) {
        std::vector<KelHuffmanCode> codes(frequencies.size());
        CHECK(KelHuffmanBuild(frequencies, limit, codes));
        CHECK(std::ranges::is_sorted(codes, std::greater(), &KelHuffmanCode::length));
        CHECK(codes.front().length == limit);
        double space = 0;
        for (const KelHuffmanCode& code : codes)
            space += 1.0 / (1 << code.length);
        CHECK(space == 1);
    }
}
