"""The built DLL as a file: its format, exports, imports and version, read with the toolchain's own tools."""
import os
import pathlib
import re
import struct
import subprocess
import unittest

BIN = pathlib.Path(os.environ["TW_BIN"])
DLL = BIN / "tw-firefox.dll"
HEADERS = subprocess.check_output(["i686-w64-mingw32-objdump", "-p", DLL], text=True)

BROWSER_DLLS = {"mozalloc", "xpcom"}
WINDOWS_DLLS = {"advapi32", "bcrypt", "comctl32", "crypt32", "gdi32", "kernel32", "msvcrt", "ole32", "oleaut32",
                "shell32", "shlwapi", "user32", "version", "wininet", "ws2_32", "wsock32"}
FIXED_FILE_INFO_SIGNATURE = struct.pack("<II", 0xFEEF04BD, 0x10000)


class ModuleFile(unittest.TestCase):
    def test_it_is_a_32_bit_dll(self):
        self.assertIn("file format pei-i386", HEADERS)
        self.assertRegex(HEADERS, r"(?m)^\s+DLL$")

    def test_it_exports_three_undecorated_names(self):
        table = HEADERS.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
        self.assertCountEqual(re.findall(r"\] (\S+)", table), ["tw", "TW_AttachByHook2W", "TW_DetachByHook"])

    def test_it_imports_only_from_windows_and_the_browser(self):
        imports = {name.lower() for name in re.findall(r"(?i)DLL Name: (\S+)\.dll", HEADERS)}
        self.assertIn("mozalloc", imports)
        self.assertEqual(imports - WINDOWS_DLLS - BROWSER_DLLS, set())

    def test_its_version_resource_holds_the_product_version(self):
        setting = re.search(r"TW_PRODUCT_VERSION:STRING=(.*)", (BIN.parent / "CMakeCache.txt").read_text())[1]
        major, minor, build, revision = map(int, setting.split("."))
        version = struct.pack("<4H", minor, major, revision, build)
        self.assertTrue(FIXED_FILE_INFO_SIGNATURE + version + version in DLL.read_bytes())


unittest.main()
