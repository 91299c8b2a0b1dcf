"""Archives of the zip writer, as Python's zipfile and zlib read them."""
import calendar
import os
import pathlib
import random
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

OK, FILE_ERROR, WRITE_ERROR, BAD_ARGUMENT = 0, 0x200, 0x400, 0x10000
STORED_BLOCK, FIXED_BLOCK, DYNAMIC_BLOCK = range(3)


def words(generator, size):
    vocabulary = [bytes(generator.choices(b"etaoinshrdlu", k=generator.randint(2, 9))) for _ in range(500)]
    return b" ".join(generator.choices(vocabulary, k=size))[:size]


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.path = self.folder / "archive.zip"

    def file(self, name, data, modified=None):
        descriptor, path = tempfile.mkstemp(dir=self.folder)
        with open(descriptor, "wb") as source:
            source.write(data)
        if modified is not None:
            os.utime(path, (modified + 60, modified))
        return "file", name, f"Z:{path}"

    def make(self, *members):
        """Returns the result codes of the members and of the close."""
        command = [os.environ["TW_RUN"], os.path.join(os.environ["TW_BIN"], "make-zip.exe"), f"Z:{self.path}"]
        command += [argument for member in members for argument in member]
        return [int(code, 16) for code in subprocess.check_output(command).split()]

    def open(self):
        archive = self.enterContext(zipfile.ZipFile(self.path))
        self.assertIsNone(archive.testzip())
        return archive

    def local(self, info):
        """Checks the local header against the central one, and returns its extra field and the member's raw data."""
        data = self.path.read_bytes()[info.header_offset:]
        _, version, flags, method, _, crc, packed, size, name, extra = struct.unpack_from("<IHHHIIIIHH", data)
        self.assertEqual((version, flags, method, crc, packed, size),
                         (20, info.flag_bits, info.compress_type, info.CRC, info.compress_size, info.file_size))
        start = 30 + name + extra
        return data[start - extra:start], data[start:start + packed]

    def deflate(self, inputs):
        """Returns the raw stream of each input, having checked that it inflates to the input and to nothing more."""
        codes = self.make(*(self.file(name, data) for name, data in inputs.items()))
        self.assertEqual(codes, [OK] * (len(inputs) + 1))
        streams = {info.filename: self.local(info)[1] for info in self.open().infolist()}
        for name, data in inputs.items():
            inflater = zlib.decompressobj(-zlib.MAX_WBITS)
            self.assertTrue(inflater.decompress(streams[name]) == data, name)
            self.assertTrue(inflater.eof and not inflater.unused_data, name)
        return streams

    def test_each_kind_of_input_gets_its_kind_of_block(self):
        generator = random.Random(1)
        streams = self.deflate({"empty": b"", "short": b"abcabcabc", "random": generator.randbytes(200_000),
                                "text": words(generator, 500_000), "one byte": b"a" * 100_000})
        first_blocks = [stream[0] >> 1 & 3 for stream in streams.values()]
        self.assertEqual(first_blocks, [FIXED_BLOCK, FIXED_BLOCK, STORED_BLOCK, DYNAMIC_BLOCK, DYNAMIC_BLOCK])
        self.assertEqual(streams["empty"], b"\x03\x00")
        self.assertLess(len(streams["one byte"]), 120)
        self.assertLess(len(streams["text"]), 500_000 / 3)

    def test_input_may_end_anywhere_around_a_slide_of_the_window(self):
        text = words(random.Random(2), 100_000)
        sizes = [1, 2, 3, 4, 258, 259, 260, 32767, 32768, 65273, 65274, 65275, 65534, 65535, 65536, 65537, 98304]
        self.deflate({f"{kind} {size}": data[:size] for size in sizes
                      for kind, data in (("text", text), ("zeros", bytes(100_000)))})

    def test_matches_reach_32506_bytes_back_across_slides(self):
        piece = random.Random(3).randbytes(32507)
        streams = self.deflate({"near": piece[1:] * 8, "far": piece * 8})
        self.assertLess(len(streams["near"]), 1.2 * len(piece))
        self.assertGreater(len(streams["far"]), 7.9 * len(piece))

    def test_mixed_input_with_skewed_frequencies(self):
        generator = random.Random(4)

        def piece():
            size = generator.randint(1, 30_000)
            decay = generator.uniform(0.6, 1)
            skewed = bytes(generator.choices(range(256), [decay**n for n in range(256)], k=size))
            return generator.choice([skewed, skewed[:300] * 99, generator.randbytes(size), words(generator, size)])

        self.deflate({str(n): b"".join(piece() for _ in range(8)) for n in range(12)})

    def test_headers_describe_the_member(self):
        moment = (2011, 3, 27, 14, 5, 8)
        seconds = calendar.timegm(moment)
        packed = random.Random(5).randbytes(40_000)
        before = int(time.time())
        codes = self.make(self.file("notes.zip\\a", b"text", seconds + 1), self.file("logs\\a.ZIP", packed),
                          ("memory", "note.txt", "from memory"))
        self.assertEqual(codes, [OK] * 4)
        archive = self.open()
        self.assertEqual(
            [(i.filename, i.compress_type, i.flag_bits, i.external_attr, archive.read(i)) for i in archive.infolist()],
            [("notes.zip/a", 8, 2, 0x81800020, b"text"), ("logs/a.ZIP", 0, 0, 0x81800020, packed),
             ("note.txt", 8, 2, 0x80000000, b"from memory")])
        text, stored, memory = archive.infolist()
        self.assertEqual((text.create_system, text.create_version, text.date_time), (0x0B, 0x17, moment))
        self.assertEqual(text.extra, struct.pack("<2sHBI", b"UT", 5, 7, seconds + 1))
        self.assertEqual(self.local(text)[0][:-4], struct.pack("<2sHBII", b"UT", 13, 7, seconds + 1, seconds + 61))
        self.assertEqual(self.local(stored)[1], packed)
        self.assertGreaterEqual(struct.unpack("<5xI", memory.extra)[0], before - 1)

    def test_a_date_before_1980_becomes_its_first_day(self):
        self.make(self.file("1979", b"a", calendar.timegm((1979, 12, 31, 23, 59, 59))), self.file("1969", b"a", -86400))
        self.assertEqual([info.date_time for info in self.open().infolist()], [(1980, 1, 1, 0, 0, 0)] * 2)

    def test_a_failed_member_is_left_out_and_the_archive_goes_on(self):
        unreadable = "Z:/proc/self/mem"  # opens, but nothing is mapped where it starts
        cases = [(("file", "missing", f"Z:{self.folder}/missing"), FILE_ERROR),
                 (("memory", "n" * 257, "first"), OK),
                 (("memory", "n" * 258, "text"), BAD_ARGUMENT),
                 (("memory", "", "text"), BAD_ARGUMENT),
                 (("memory", "empty", ""), BAD_ARGUMENT),
                 (("file", "unreadable", unreadable), FILE_ERROR),
                 (("file", "unreadable.gz", unreadable), FILE_ERROR),
                 (("memory", "last", "text"), OK)]
        self.assertEqual(self.make(*(member for member, _ in cases)), [code for _, code in cases] + [OK])
        self.assertEqual(self.open().namelist(), ["n" * 257, "last"])
        self.assertIn(b"unreadable.gz", self.path.read_bytes(), "it was the read that failed, not the opening")

    def test_an_archive_without_members_replaces_the_file_by_an_end_record(self):
        self.path.write_bytes(b"old" * 100)
        self.assertEqual(self.make(), [OK])
        self.assertEqual(self.path.read_bytes(), b"PK\x05\x06" + bytes(18))

    def test_a_full_disk_fails_the_member_and_the_close(self):
        self.path = "/dev/full"
        self.assertEqual(self.make(("memory", "a", "text")), [WRITE_ERROR, WRITE_ERROR])


unittest.main()
