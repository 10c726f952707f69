#!/usr/bin/env python3
"""Runs `ioctl-code scan` from outside on the fixtures the build makes and on hostile files made
from them: truncated, pointing past their end, with 65,535 sections, for another machine, not
PE at all, a sparse file of 5 GiB. Each is refused with its reason and status 1, fast, and the
rest still scanned; a directory skips what is no image; JSON lines parse; the output is the same
bytes with one thread as with many.
Usage: check_scan.py [EMULATOR...] IOCTL-CODE FIXTURES-FOLDER"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

*command, fixtures = sys.argv[1:]
fixtures = Path(fixtures)
failures = []


def scan(*arguments, jobs=None, cwd=None):
    environment = dict(os.environ)
    if jobs is not None:
        environment["IOCTL_CODE_JOBS"] = str(jobs)
    result = subprocess.run([*command, "scan", *arguments], capture_output=True, env=environment, cwd=cwd,
                            timeout=120, check=False)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def expect(condition, what):
    if not condition:
        failures.append(what)


driver = fixtures / "asm_search_tree.x64.sys"
image = driver.read_bytes()
new_header = struct.unpack_from("<I", image, 0x3C)[0]

with tempfile.TemporaryDirectory() as folder:
    work = Path(folder)
    hostile = {
        "truncated-dos.sys": (image[:40], "truncated DOS header"),
        "truncated-coff.sys": (image[:new_header + 10], "truncated COFF header"),
        "truncated-sections.sys": (image[:new_header + 24 + 0xF0 + 10], "truncated section table"),
        "header-past-end.sys": (image[:0x3C] + struct.pack("<I", len(image) + 100) + image[0x40:],
                                "PE header offset past the end of the file"),
        "sections-65535.sys": (image[:new_header + 6] + struct.pack("<H", 65535) + image[new_header + 8:],
                               "too many sections"),
        "arm64.sys": (image[:new_header + 4] + struct.pack("<H", 0xAA64) + image[new_header + 6:],
                      "for another machine (ARM64)"),
        "text.sys": (b"not an image\n", "not a PE image"),
    }
    for name, (data, _) in hostile.items():
        (work / name).write_bytes(data)
    with open(work / "sparse.sys", "wb") as sparse:
        sparse.truncate(5 << 30)
    shutil.copy(driver, work / "driver.sys")

    # Named files: each hostile one refused with its reason, the driver still scanned.
    names = sorted(hostile) + ["sparse.sys", "driver.sys"]
    status, output, errors = scan(*names, cwd=work)
    expect(status == 1, f"hostile files named: status {status}, not 1")
    for name, (_, reason) in hostile.items():
        expect(f'"{name}": {reason}' in errors, f"{name} is not refused as {reason!r}: {errors}")
    expect('"sparse.sys": ' in errors, f"the sparse file is not refused: {errors}")
    expect("file=driver.sys" in output and "use=handled" in output, f"the driver among them is not scanned: {output}")

    # A directory: what is no image for x86 or x64 is counted, not refused.
    mixed = work / "mixed"
    mixed.mkdir()
    shutil.copy(driver, mixed / "b.sys")
    (mixed / "a.txt").write_bytes(b"text")
    (mixed / "c.sys").write_bytes(hostile["arm64.sys"][0])
    status, output, errors = scan("mixed", cwd=work)
    expect(status == 0, f"a directory with files that are no images: status {status}, not 0: {errors}")
    expect('"mixed": 2 files skipped, not PE images for x86 or x64' in errors, f"no note of skipped files: {errors}")
    expect(output and all("\tfile=mixed" in line for line in output.splitlines()), f"lines without file=: {output}")

# Every fixture, as JSON, with one thread and with seven: the same bytes, valid lines.
one = scan("--json", str(fixtures), jobs=1)
seven = scan("--json", str(fixtures), jobs=7)
expect(one == seven, "one thread and seven give different output")
keys = {"code", "mask", "file", "use", "major", "sites", "how"}
for line in one[1].splitlines():
    try:
        record = json.loads(line)
    except ValueError as error:
        failures.append(f"not JSON: {line!r} ({error})")
        continue
    expect(keys <= record.keys(), f"keys missing in {line}")
expect(len(one[1].splitlines()) > 20, f"the fixtures give only {len(one[1].splitlines())} lines")

for failure in failures:
    print(f"check_scan: {failure}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"scan refused every hostile file with its reason, skipped what is no image, and wrote the same "
      f"{len(one[1].splitlines())} JSON lines with one thread and with seven")
