#!/usr/bin/env python3
"""SaveDB through a symbolic link updates the shared file the link points at
(the link stays a link) and keeps that file's mode (600 stays 600)."""
import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from wine_process import run_wine  # noqa: E402

MODEL = '<?xml version="1.0" encoding="UTF-8"?>\n<DBMos><model><name>M</name></model></DBMos>\n'


def main():
    test = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        shared = os.path.join(folder, "shared.xml")
        with open(shared, "w") as f:
            f.write(MODEL)
        os.chmod(shared, 0o600)
        link = os.path.join(folder, "DBMos.xml")
        os.symlink("shared.xml", link)
        result = run_wine(test, "--gtest_filter=*SavesThroughALinkInTheFolderItIsGiven",
                          env=dict(os.environ, KOLVAR_LINK_FOLDER="Z:" + folder.replace("/", "\\")))
        if result.returncode != 0 or "[  PASSED  ] 1 test" not in result.stdout:
            failures.append(f"the save failed: {result.stdout}{result.stderr}")
        if not os.path.islink(link) or os.readlink(link) != "shared.xml":
            failures.append("DBMos.xml is no longer a link to shared.xml")
        with open(shared) as f:
            if 'n="3">42<' not in f.read():
                failures.append("the shared file did not get the new value")
        mode = stat.S_IMODE(os.stat(shared).st_mode)
        if mode != 0o600:
            failures.append(f"the shared file's mode became {mode:o}")
        leftovers = sorted(set(os.listdir(folder)) - {"shared.xml", "DBMos.xml"})
        if leftovers:
            failures.append(f"files left beside it: {leftovers}")
    for line in failures:
        print(line)
    print(f"{'1 failed' if failures else '1 passed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
