"""Runs a Windows program under Wine from a Python test.

Its output goes through files, not pipes: one of Wine's own processes that
the program starts (the services, the desktop) inherits what the program
had and outlives it, and a pipe it holds would never close."""
import os
import subprocess
import tempfile


def _text(stream):
    stream.seek(0)
    return stream.read().decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")


def run_wine(exe, *args, env=None, cwd=None, timeout=120):
    """The program's exit status and its output, as subprocess.run(text=True) gives them."""
    env = dict(os.environ if env is None else env, WINEDEBUG="-all")
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(["wine", exe, *args], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, timeout=timeout).returncode
        return subprocess.CompletedProcess([exe, *args], status, _text(out), _text(err))
