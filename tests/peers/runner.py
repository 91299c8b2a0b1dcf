"""Runs a test's Windows program with the peers' addresses in its environment."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


@contextlib.contextmanager
def private_folder(program, trusted=None):
    """Yields a copy of `program` in a folder of its own, since "cacert.pem" is read from the program's folder."""
    with tempfile.TemporaryDirectory(prefix="tw-test-") as folder:
        for library in Path(program).parent.glob("*.dll"):
            Path(folder, library.name).symlink_to(library)
        if trusted:
            shutil.copy(trusted, Path(folder, "cacert.pem"))
        yield Path(shutil.copy(program, folder))


def run_test(environment=None, trusted=None, arguments=()):
    """Runs the command that this script was given and returns its exit code.

    `trusted` is the file to use as "cacert.pem". A Path in `environment` arrives as a Windows path.
    """
    runner, program, *given = sys.argv[1:]
    values = {name: windows_path(value) if isinstance(value, Path) else str(value)
              for name, value in (environment or {}).items()}
    with private_folder(program, trusted) as copy:
        return subprocess.run([runner, copy, *given, *arguments], env={**os.environ, **values}, check=False).returncode
