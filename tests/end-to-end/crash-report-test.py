"""Real failures, from the hook to the support server, read back with Python's own parsers."""
import concurrent.futures
import email.parser
import email.policy
import hashlib
import http.server
import io
import os
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import unittest
import zipfile

from peers import private_folder, windows_path

BIN = pathlib.Path(os.environ["TW_BIN"])
QUESTION = "dialog: Reporting a crash - Tarnwick: Tarnwick has encountered a problem and will be closed now."
MEMBERS = ["_sysinfo.txt", "minidump.dmp", "_twlog.txt", "_versioninfo.txt", "_minitrace.txt"]
TICKET_PAGE = "https://support.tarnwick.invalid/php/rtss/main/"
THREAD_STREAM, MODULE_STREAM, MEMORY_STREAM, EXCEPTION_STREAM = 3, 4, 5, 6
CONTEXT_EBP, CONTEXT_ESP = 180, 196
SHARED_RUNTIME = subprocess.check_output(["i686-w64-mingw32-g++-win32", "-print-file-name=libgcc_s_dw2-1.dll"], text=True).strip()
ACCESS_VIOLATION = 0xC0000005
STACK_OVERFLOW = 0xC00000FD
# The low bytes of these three letters are a quote, CR and LF.
AWKWARD_FOLDER = "\u0122\u010d\u010a"


class Proxy(http.server.BaseHTTPRequestHandler):
    """Answers for the support server, whose name resolves nowhere, with its status; or, without one, never."""

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.server.requests.append((self.path, self.headers["Content-Type"], body))
        if self.server.status is None:
            self.server.finished.wait()
            return
        self.send_response(self.server.status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *_):
        pass


class Run:
    """One failure in a process of its own, and all that it left behind."""

    def __init__(self, failure, answer="no", status=200, program_name="crash-probe.exe", temp_units=None):
        with http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy) as proxy, tempfile.TemporaryDirectory() as folder, \
                private_folder(BIN / "crash-probe.exe") as program:
            proxy.requests, proxy.status, proxy.finished = [], status, threading.Event()
            threading.Thread(target=proxy.serve_forever, daemon=True).start()
            temp = pathlib.Path(folder, AWKWARD_FOLDER)
            if temp_units:
                temp /= "x" * (temp_units - len(windows_path(temp)) - 1)
            temp.mkdir(parents=True)
            shutil.copy(BIN / "stage.dll", program.with_name("GDIWXP.DLL"))
            shutil.copy(SHARED_RUNTIME, program.parent)
            environment = {**os.environ, "PROBE_TEMP": windows_path(temp), "PROBE_PROXY": f"127.0.0.1:{proxy.server_port}"}
            command = [os.environ["TW_RUN"], program.rename(program.with_name(program_name)), failure, answer]
            self.lines = subprocess.run(command, env=environment, stdout=subprocess.PIPE, text=True).stdout.splitlines()
            proxy.finished.set()
            proxy.shutdown()
            self.requests = proxy.requests
            # In a long folder the archive's name is cut short.
            self.archives = [path.read_bytes() for path in temp.glob("_twc*")]
            self.opened = [path.read_text() for path in temp.glob("opened.txt")]


def members_of(archive):
    with zipfile.ZipFile(io.BytesIO(archive)) as reader:
        return {name: reader.read(name) for name in reader.namelist()}


def stream_in(dump, wanted):
    signature, _, count, directory = struct.unpack_from("<4sIII", dump)
    assert signature == b"MDMP"
    entries = struct.iter_unpack("<III", dump[directory:directory + 12 * count])
    return next(dump[offset:offset + size] for kind, size, offset in entries if kind == wanted)


def list_in(dump, kind, layout):
    stream = stream_in(dump, kind)
    return list(struct.iter_unpack(layout, stream[4:4 + struct.calcsize(layout) * struct.unpack_from("<I", stream)[0]]))


def exception_in(dump):
    """The code and the address that was touched."""
    code, *_, address = struct.unpack_from("<IIQQIIQQ", stream_in(dump, EXCEPTION_STREAM), 8)
    return code, address & 0xFFFFFFFF


def fault_in(dump):
    """The module in which the failing instruction lies, by its name, and the instruction's offset in it."""
    address = struct.unpack_from("<Q", stream_in(dump, EXCEPTION_STREAM), 24)[0]
    for base, size, name in list_in(dump, MODULE_STREAM, "<QI8xI84x"):
        if base <= address < base + size:
            length, = struct.unpack_from("<I", dump, name)
            return pathlib.PureWindowsPath(dump[name + 4:name + 4 + length].decode("utf-16-le")).name, address - base
    return None, address


def function_in(dll, offset):
    """The function at an offset in a module, as CONTRIBUTING.md has it read from the DLL that keeps its symbols."""
    image_base = re.search(r"(?m)^ImageBase\s+([0-9a-f]+)$", subprocess.check_output(
        ["i686-w64-mingw32-objdump", "-p", dll], text=True))[1]
    listing = subprocess.check_output(["i686-w64-mingw32-objdump", "-dC", f"--start-address={int(image_base, 16) + offset:#x}", dll], text=True)
    return re.search(r"(?m)^[0-9a-f]+ <(.+)\+0x[0-9a-f]+>:$", listing)[1]


def frames_in(dump):
    """How many frames a debugger finds on the failing thread's stack, by their frame pointers."""
    thread, context = struct.unpack_from("<I160xI", stream_in(dump, EXCEPTION_STREAM))
    frame, top = (struct.unpack_from("<I", dump, context + register)[0] for register in (CONTEXT_EBP, CONTEXT_ESP))
    start, size, offset = next(stack for owner, *stack in list_in(dump, THREAD_STREAM, "<I20xQII8x") if owner == thread)
    if not start <= top < start + size or (start, size, offset) not in list_in(dump, MEMORY_STREAM, "<QII"):
        return 0
    count = 0
    while top <= frame < start + size:
        count, top, frame = count + 1, frame + 4, struct.unpack_from("<I", dump, offset + frame - start)[0]
    return count


def run_all(cases):
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        return list(pool.map(lambda arguments: Run(*arguments), cases))


# Started at once, so that its wait of 90 seconds for an answer passes beside the other tests.
UNANSWERED = concurrent.futures.ThreadPoolExecutor(1).submit(Run, "access-violation", "yes-no-ticket", None)


class CrashReport(unittest.TestCase):
    def test_a_fault_in_tw_is_reported_once_sent_on_yes_and_passed_to_the_host(self):
        run = Run("access-violation", "yes")
        self.assertEqual(run.lines, [QUESTION, "host: handles C0000005"])
        self.assertEqual(run.opened, [TICKET_PAGE + "?describe_coredump"])

        (url, content_type, body), = run.requests
        self.assertEqual(url, "http://support.tarnwick.invalid:80/php/error-tw.php")
        form = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            f"Content-Type: {content_type}\r\n\r\n".encode() + body)
        version, dump = form.iter_parts()
        self.assertEqual(form.defects + version.defects + dump.defects, [])
        self.assertEqual([part.get_param("name", header="content-disposition") for part in (version, dump)], ["name", "dump"])
        self.assertRegex(version.get_content(), r"^\d+\.\d+\.\d+\.\d+$")
        self.assertRegex(dump.get_filename(), r"___\\?_twcrash-\d{8}-\d{6}\.zip$")
        self.assertEqual([dump.get_content()], run.archives)

        members = members_of(run.archives[0])
        self.assertEqual(list(members), MEMBERS)
        self.assertEqual(exception_in(members["minidump.dmp"]), (ACCESS_VIOLATION, 0x10))
        self.assertGreater(frames_in(members["minidump.dmp"]), 5)
        self.assertIn(b"\r\ntw-firefox.dll:" + version.get_content().encode(), members["_sysinfo.txt"])
        digest = hashlib.md5((BIN / "tw-firefox.dll").read_bytes()).hexdigest()
        self.assertIn(f"tw-firefox.dll - Bad signature, corrupted file\r\nhash: {digest}\r\n".encode(), members["_versioninfo.txt"])
        self.assertIn(b" tb=-1 wl=-1 ", members["_versioninfo.txt"])

    def test_a_dumps_fault_address_leads_to_its_function_in_the_dll_that_keeps_its_symbols(self):
        module, offset = fault_in(members_of(Run("access-violation").archives[0])["minidump.dmp"])
        # The command's name, at 0x10, is first read where it is hashed to be looked up among the commands.
        self.assertEqual((module, function_in(BIN / "tw-firefox.dll", offset)), ("tw-firefox.dll", "KelHashString(wchar_t const*)"))

    def test_the_answer_and_the_server_decide_what_is_sent_and_opened(self):
        cases = {("no", 200): (0, []), ("yes-no-ticket", 200): (1, []), ("yes-no-ticket", 500): (1, [TICKET_PAGE])}
        runs = run_all(("access-violation", *case) for case in cases)
        # A server that never answers gets the report once, and the user the ticket page after one I/O time-out.
        cases[("yes-no-ticket", None)] = (1, [TICKET_PAGE])
        runs.append(UNANSWERED.result())
        for (case, expected), run in zip(cases.items(), runs):
            with self.subTest(case):
                self.assertEqual((len(run.requests), run.opened), expected)
                self.assertEqual(len(run.archives), 1)

    def test_enter_sends_only_when_the_question_has_been_seen(self):
        for answer, requests in {"early-enter": 0, "late-enter": 1}.items():
            with self.subTest(answer):
                run = Run("access-violation", answer)
                self.assertEqual(run.lines, ["user: sees the question", "host: handles C0000005"])
                self.assertEqual(len(run.requests), requests)

    def test_each_kind_of_failure_gives_a_report(self):
        cases = [
            # The failure, what follows the question, what the log says, and the dump's exception.
            (("assertion",), ["tw: 0"], b"File: tw-firefox-ctypes, Line: 40", ACCESS_VIOLATION),
            (("stack-overflow",), ["host: handles C00000FD"], b"The dump file is located at", STACK_OVERFLOW),
            (("stack-overflow-on-thread",), ["host: handles C00000FD"], b"The dump file is located at", STACK_OVERFLOW),
            (("shared-runtime",), ["tw: 0", "loaded: 1, then 0"], b"File: tw-firefox-ctypes, Line: 40", ACCESS_VIOLATION),
            # Memory that ran out before, in a command that the DLL got over or in the failing code, is not short now.
            (("after-shortage",), ["tw: 0"], b"GetLastError=0\nFile: tw-firefox-ctypes, Line: 40", ACCESS_VIOLATION),
            (("stale-no-memory",), ["host: handles C0000005"], b"The dump file is located at", ACCESS_VIOLATION),
            (("host-last-error",), ["host: handles C0000005", "host: last error 6"], b"The dump file is located at",
             ACCESS_VIOLATION),
            (("pure-call",), [], b"Pure Virtual Call", ACCESS_VIOLATION),
            (("terminate",), [], b"Unhandled C++ exception", ACCESS_VIOLATION),
            (("bad-parameter",), ["result: 0"], b"Bad Parameter: arg=", ACCESS_VIOLATION),
            (("translated", "no", 200, "TW-FIRM.exe"), ["host: handles E0000001"], b"signature: ", 0xE0000001),
        ]
        for (arguments, afterwards, logged, code), run in zip(cases, run_all(case[0] for case in cases)):
            with self.subTest(arguments):
                self.assertEqual(run.lines, [QUESTION, *afterwards])
                members = members_of(run.archives[0])
                self.assertIn(logged, members["_twlog.txt"])
                self.assertEqual(exception_in(members["minidump.dmp"])[0], code)
                self.assertGreater(frames_in(members["minidump.dmp"]), 1000 if code == STACK_OVERFLOW else 2)

    def test_a_log_that_cannot_be_read_is_left_out(self):
        run = Run("log-held")
        self.assertEqual(run.lines, [QUESTION, "host: handles C0000005"])
        self.assertEqual(list(members_of(run.archives[0])), [name for name in MEMBERS if name != "_twlog.txt"])

    def test_a_fault_with_another_code_or_address_is_another_fault(self):
        self.assertEqual(Run("three-faults").lines, [QUESTION, "host: handles C0000005"] * 2 + [QUESTION, "host: handles C000001D"])

    def test_two_threads_that_fault_at_once_are_reported_one_after_the_other_each_with_its_own_fault(self):
        # The first question stays open until the second report tells, in the log, that it waits for it.
        run = Run("two-threads")
        self.assertEqual(sorted(run.lines), sorted([QUESTION, "host: handles C0000005"] * 2 + ["user: the other report waits"]))
        self.assertEqual(len(run.archives), 2)
        dumps = [members_of(archive)["minidump.dmp"] for archive in run.archives]
        self.assertEqual(sorted(exception_in(dump) for dump in dumps), [(ACCESS_VIOLATION, 0x10), (ACCESS_VIOLATION, 0x20)])

    def test_a_long_temporary_folder_still_gives_a_report_or_a_message_and_the_log_goes_to_the_windows_drive(self):
        # A folder of more than 246 units holds no temporary file: the debug log goes to the Windows drive's folder, and
        # the upload's body cannot be made. The archive's path is cut to 259 units, which at 258 leaves it no name.
        cases = {
            252: ([QUESTION, "host: handles C0000005"], 1, [TICKET_PAGE]),
            258: (["dialog: Tarnwick Crash Reporting: Cannot create diagnostic file: cannot create ZIP file",
                   "host: handles C0000005"], 0, []),
        }
        log = pathlib.Path(os.environ["WINEPREFIX"], "drive_c", "_tw", "_tw.log")
        self.addCleanup(shutil.rmtree, log.parent, ignore_errors=True)
        for units, (starts, archives, opened) in cases.items():
            with self.subTest(units):
                log.unlink(missing_ok=True)
                run = Run("access-violation", "yes", temp_units=units)
                self.assertEqual([line[:len(start)] for line, start in zip(run.lines, starts)], starts)
                self.assertEqual(len(run.lines), len(starts), run.lines)
                self.assertEqual((len(run.archives), run.requests, run.opened), (archives, [], opened))
                self.assertIn(b"Tarnwick.dll signature: ", log.read_bytes())

    def test_a_failure_inside_a_report_starts_no_other(self):
        run = Run("nested")
        self.assertEqual([line for line in run.lines if line != "inner assertion thrown"], [QUESTION, "host: handles C0000005"])
        self.assertIn("inner assertion thrown", run.lines)

    def test_some_failures_give_no_archive(self):
        cases = {
            "breakpoint": ["host: handles 80000003"],
            "translated": ["host: handles E0000001"],
            "switched-off": ["host: handles C0000005"],
            "after-unload": ["host: handles C0000005"],
            "no-memory": ["dialog: Out of Resources/Memory: NOT ENOUGH", "host: handles C0000005"],
            "culprit": ["dialog: Exception in Tarnwick caused by Others: You have GDIWXP.DLL", "host: handles C0000005"],
            "no-folder": ["dialog: Tarnwick Crash Reporting: Cannot create diagnostic file: cannot create ZIP file",
                          "host: handles C0000005"],
        }
        for (failure, starts), run in zip(cases.items(), run_all((failure, "yes") for failure in cases)):
            with self.subTest(failure):
                self.assertEqual(len(run.lines), len(starts), run.lines)
                self.assertEqual([line[:len(start)] for line, start in zip(run.lines, starts)], starts)
                self.assertEqual((run.archives, run.requests), ([], []))


unittest.main()
