"""What is shipped: the files that the install step gives, as a release would make them."""
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

BIN = pathlib.Path(os.environ["TW_BIN"])
BUILD = BIN.parent
OPENSSL = pathlib.Path(re.search(r"(?m)^TW_OPENSSL_DIR:PATH=(.*)$", (BUILD / "CMakeCache.txt").read_text())[1])


def symbols(dll):
    return subprocess.run(["i686-w64-mingw32-nm", dll], capture_output=True, text=True).stdout


def section(dll, name):
    with tempfile.NamedTemporaryFile() as copy:
        subprocess.check_call(["i686-w64-mingw32-objcopy", "-O", "binary", "-j", name, dll, copy.name])
        return pathlib.Path(copy.name).read_bytes()


class ShippedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.shipped = pathlib.Path(cls.folder.name)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.shipped, "--strip"], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_they_are_the_dll_and_openssls_licence(self):
        self.assertCountEqual([path.relative_to(self.shipped).as_posix() for path in self.shipped.rglob("*")],
                              ["tw-firefox.dll", "OpenSSL-LICENSE.txt"])

    def test_the_licence_is_the_one_of_openssls_source(self):
        licence = (self.shipped / "OpenSSL-LICENSE.txt").read_bytes()
        self.assertEqual(licence, (OPENSSL / "LICENSE.txt").read_bytes())
        self.assertEqual(licence.split()[:3], [b"Apache", b"License", b"Version"])

    def test_the_dll_is_the_built_one_without_its_symbols(self):
        shipped, built = self.shipped / "tw-firefox.dll", BIN / "tw-firefox.dll"
        self.assertRegex(symbols(built), r"(?m) T _tw$")
        self.assertEqual(symbols(shipped), "")
        self.assertLess(shipped.stat().st_size, built.stat().st_size)
        self.assertEqual(section(shipped, ".text"), section(built, ".text"))


unittest.main()
