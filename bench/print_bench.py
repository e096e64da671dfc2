#!/usr/bin/env python3
"""Times `print` on databases of 1,000 and 10,000 models (copies of the
bundled first model under new names). The plugin reads the whole catalogue
for each print line, so the work grows with the square of the models; the
host's share is kolvar's kept parse and the plugin's reads. Run from the
repository after a build:
    python3 bench/print_bench.py [build/bin/tarvexhost.exe]"""
import os
import re
import subprocess
import sys
import tempfile
import time


def database(folder, models):
    with open("data/DBMos.xml", encoding="utf-8") as f:
        text = f.read()
    first = re.search(r"  <model>.*?</model>\n", text, re.S).group(0)
    name = re.search(r"<name>(.*?)</name>", first).group(1)
    records = "".join(first.replace(f"<name>{name}</name>", f"<name>M{k:05d}</name>")
                      for k in range(models))
    with open(os.path.join(folder, "DBMos.xml"), "w", encoding="utf-8") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<DBMos>\n{records}</DBMos>\n')


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tarvexhost.exe"
    for models in (1000, 10000):
        with tempfile.TemporaryDirectory() as folder:
            database(folder, models)
            env = dict(os.environ, WINEDEBUG="-all", TARVEX_DB_DIR="Z:" + folder)
            start = time.monotonic()
            out = subprocess.run(["wine", exe, "print"], env=env, capture_output=True,
                                 text=True, timeout=1200)
            seconds = time.monotonic() - start
            lines = out.stdout.count("\n")
            if out.returncode != 0 or lines != models + 2:
                sys.exit(f"print of {models} models: exit {out.returncode}, {lines} lines\n"
                         f"{out.stderr[-500:]}")
            print(f"{models:6} models: {lines} lines in {seconds:.1f} s "
                  f"({seconds / lines * 1e3:.2f} ms per line)")


if __name__ == "__main__":
    main()
