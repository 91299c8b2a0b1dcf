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
# System DLLs that Windows XP already has; bcrypt, for one, came with Vista.
WINDOWS_DLLS = {"advapi32", "comctl32", "crypt32", "gdi32", "kernel32", "msvcrt", "ole32", "oleaut32", "shell32",
                "shlwapi", "user32", "version", "wininet", "ws2_32", "wsock32"}
# Functions of kernel32 that Windows XP lacks, among those that a library built for a later Windows imports: the slim
# locks, condition variables, one-time initialisation, fibre-local storage, and a few others.
NEWER_THAN_XP = re.compile(r"SRWLock|ConditionVariable|InitOnce|^Fls(Alloc|Free|GetValue|SetValue)$|"
                           r"^(GetTickCount64|InitializeCriticalSectionEx|CancelIoEx|GetFinalPathNameByHandle[AW]|"
                           r"CreateSymbolicLink[AW]|QueryFullProcessImageName[AW]|LocaleNameToLCID|LCIDToLocaleName|"
                           r"GetLocaleInfoEx|CompareStringEx|Create(Event|Mutex|Semaphore)Ex[AW])$")
FIXED_FILE_INFO_SIGNATURE = struct.pack("<II", 0xFEEF04BD, 0x10000)


def imported_functions(headers):
    """Each imported DLL, in lower case and without its extension, with the names that it is asked for."""
    table = headers.split("The Import Tables")[1].split("The Export Tables")[0]
    imports = {}
    for part in re.split(r"(?m)^\s+DLL Name: ", table)[1:]:
        name, _, rows = part.partition("\n")
        imports[name.lower().removesuffix(".dll")] = re.findall(r"(?m)^\s+[0-9a-f]+\s+\d+\s+(\S+)$", rows)
    return imports


class ModuleFile(unittest.TestCase):
    def test_it_is_a_32_bit_dll(self):
        self.assertIn("file format pei-i386", HEADERS)
        self.assertRegex(HEADERS, r"(?m)^\s+DLL$")

    def test_it_exports_three_undecorated_names(self):
        table = HEADERS.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
        self.assertCountEqual(re.findall(r"\] (\S+)", table), ["tw", "TW_AttachByHook2W", "TW_DetachByHook"])

    def test_it_imports_only_from_windows_and_the_browser(self):
        imports = imported_functions(HEADERS)
        self.assertIn("mozalloc", imports)
        self.assertEqual(set(imports) - WINDOWS_DLLS - BROWSER_DLLS, set())

    def test_it_imports_nothing_that_windows_xp_lacks(self):
        imports = imported_functions(HEADERS)
        self.assertIn("CreateMutexW", imports["kernel32"])
        self.assertEqual([name for name in imports["kernel32"] if NEWER_THAN_XP.search(name)], [])

    def test_its_version_resource_holds_the_product_version(self):
        setting = re.search(r"TW_PRODUCT_VERSION:STRING=(.*)", (BIN.parent / "CMakeCache.txt").read_text())[1]
        major, minor, build, revision = map(int, setting.split("."))
        version = struct.pack("<4H", minor, major, revision, build)
        self.assertTrue(FIXED_FILE_INFO_SIGNATURE + version + version in DLL.read_bytes())


unittest.main()
