// Reading a file in chunks.
#include "portable/file/kel-chunk-reader.h"

#include <algorithm>

#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

struct ChunkFixture {
    TempFolder folder;
    KelResult code = KelResult::Ok;
    CKelString text;

    std::string NextChunk(CKelFileChunkReader& reader) {
        int32_t count;
        return reader.Read(count, code, text) ? std::string(reader.GetBuffer(), count) : "<failed>";
    }
};

}  // namespace

TEST_CASE_FIXTURE(ChunkFixture, "a file comes in chunks, and again from its start") {
    const std::string first(32768, 'a'), second(7232, 'b');
    const CKelString path = folder.Write(L"body", first + second).c_str();
    for (const bool reopen : {false, true}) {
        CKelFileChunkReader reader;
        reader.SetPath(path);
        reader.SetReopenPerChunk(reopen);
        REQUIRE(reader.Open(code, text));
        CHECK(reader.GetSize() == 40000);
        CHECK(NextChunk(reader) == first);
        CHECK(NextChunk(reader) == second);
        CHECK(NextChunk(reader) == "");
        REQUIRE(reader.SeekToStart(code, text));
        CHECK(NextChunk(reader) == first);
        REQUIRE(reader.Open(code, text));
        CHECK(NextChunk(reader) == first);

        CHECK(KelDeleteFile(path, code, text) == reopen);
        CHECK(NextChunk(reader) == (reopen ? "<failed>" : second));
    }
}

TEST_CASE_FIXTURE(ChunkFixture, "the open path is the one measured and read, and the path is the one deleted") {
    const CKelString openPath = folder.Write(L"copy", "the copy").c_str();
    for (const bool reopen : {false, true}) {
        std::wstring path = folder.Write(L"original", "the longer original");
        std::ranges::replace(path, L'\\', L'/');
        {
            CKelFileChunkReader reader;
            reader.SetPath(path.c_str());
            reader.SetOpenPath(openPath);
            reader.SetReopenPerChunk(reopen);
            reader.SetDeleteOnDestroy(true);
            REQUIRE(reader.Open(code, text));
            CHECK(reader.GetSize() == 8);
            CHECK(NextChunk(reader) == "the copy");
        }
        CHECK_FALSE(KelPathExists(path.c_str()));
        CHECK(KelPathExists(openPath));
    }
}

TEST_CASE_FIXTURE(ChunkFixture, "a reader without a path cannot open") {
    CKelFileChunkReader reader;
    CHECK_FALSE(reader.Open(code, text));
    CHECK(text == L"bad file to read");
    CHECK(code == KelResult::BadInput);
    CHECK(reader.GetSize() == -1);
}
