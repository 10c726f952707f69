#!/usr/bin/env python3
"""Installs the build into a fresh prefix, as `cmake --install BUILD --prefix PREFIX` does
for a user, then runs the installed program and checks its man page with groff: no
warnings, and every command, option and exit status of --help in it.
Usage: check_install.py CMAKE BUILD-FOLDER"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

cmake, build = sys.argv[1:]
with tempfile.TemporaryDirectory() as prefix:
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, capture_output=True)
    program = Path(prefix, "bin", "ioctl-code")
    page = Path(prefix, "share", "man", "man1", "ioctl-code.1")
    failures = []

    version = subprocess.run([program, "--version"], capture_output=True, text=True, check=True).stdout.split()[-1]
    decoded = subprocess.run([program, "decode", "2D1400"], capture_output=True, text=True, check=True).stdout
    if not decoded.endswith("names=IOCTL_STORAGE_QUERY_PROPERTY\n"):
        failures.append(f"the installed program decodes 2D1400 as {decoded!r}")

    checked = subprocess.run(["groff", "-man", "-z", "-ww", page], capture_output=True, text=True)
    if checked.returncode != 0 or checked.stderr:
        failures.append(f"groff finds fault with the page: {checked.stderr.strip()}")
    roff = page.read_text()
    if f'"QUELVANT {version}"' not in roff:
        failures.append(f"the page does not give the version {version}")
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    words = set(re.findall(r"ioctl-code (\w+)", help_text)) | set(re.findall(r"(?<![\w-])(--?\w+)", help_text))
    text = roff.replace("\\-", "-")
    for word in sorted(words):
        if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", text):
            failures.append(f"the page does not mention {word}, which --help does")
    statuses = re.search(r"\.SH \"EXIT STATUS\"(.*?)\n\.SH", roff, re.S)
    for status in "0123":
        if not statuses or f".B {status}\n" not in statuses.group(1):
            failures.append(f"the page's EXIT STATUS does not give {status}")

    for failure in failures:
        print(f"check_install: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"installed into a fresh prefix: ioctl-code {version} runs, its man page passes groff and covers --help")
