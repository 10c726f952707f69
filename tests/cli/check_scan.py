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


windows = command[-1].endswith(".exe")


def scan_bytes(*arguments, cwd=None):
    result = subprocess.run([*command, "scan", *arguments], capture_output=True, cwd=cwd, timeout=120, check=False)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


def check_names_outside_ascii():
    """scan --json writes every name in ASCII, as the man page says: json.loads then os.fsencode
    give the name's bytes back, UTF-8 or not (not on Windows, whose names are UTF-16)."""
    names = ["ünï.sys", "日本.sys", "😀.sys"]
    if not windows:
        names.append(os.fsdecode(b"a\xffb\xed\xa0\x80\xc0\xaf.sys"))
    with tempfile.TemporaryDirectory() as folder:
        for name in names:
            shutil.copy(driver, Path(folder) / name)
        status, output, errors = scan_bytes("--json", *names, cwd=folder)
    expect(status == 0, f"names outside ASCII: status {status}: {errors}")
    expect(output.isascii(), f"JSON lines with bytes outside ASCII: {output[:300]!r}")
    files = {os.fsencode(json.loads(line)["file"]) for line in output.decode("ascii", "replace").splitlines()}
    expect(files == {os.fsencode(name) for name in names}, f"names not given back: {files}")


def check_unresolved_keys():
    """An unresolved site's JSON line has the keys of a resolved one, null for what is unknown and
    [] for the lists, so that jq '.names[]' reads every line."""
    unresolved = [fixtures / "asm_unbounded_jump.x64.sys", fixtures / "program_runtime_code.gcc-x64-O2.exe"]
    status, output, errors = scan("--json", *map(str, unresolved))
    records = [json.loads(line) for line in output.splitlines()]
    resolved = [r for r in records if r["use"] != "unresolved"]
    expect(status == 0 and resolved and len(resolved) < len(records), f"no resolved and unresolved lines: {output}")
    keys = list(resolved[0]) if resolved else []
    decoded = keys[:keys.index("names")] if "names" in keys else []
    for record in records:
        expect(list(record) == keys, f"keys {list(record)}, not {keys}")
        if record["use"] == "unresolved":
            expect(all(record.get(key) is None for key in decoded) and record.get("names") == record.get("headers") == [],
                   f"an unresolved line with values: {record}")


def check_text_file_names():
    """A text line shows a path as it was given, backslashes as they are; only a control
    character, which would break the line or its columns, is escaped as \\xNN."""
    with tempfile.TemporaryDirectory() as folder:
        if windows:
            (Path(folder) / "sub").mkdir()
            shutil.copy(driver, Path(folder) / "sub" / "driver.sys")
            shutil.copy(driver, Path(folder) / "other.sys")
            given = {"sub\\driver.sys": "sub\\driver.sys", ".\\other.sys": ".\\other.sys"}
        else:
            given = {"back\\slash.sys": "back\\slash.sys", "tab\there\x7f.sys": "tab\\x09here\\x7F.sys"}
            for name in given:
                shutil.copy(driver, Path(folder) / name)
        status, output, errors = scan_bytes(*given, cwd=folder)
    lines = output.decode(errors="replace").splitlines()
    for name, shown in given.items():
        expect(status == 0 and any(line.endswith("\tfile=" + shown) for line in lines),
               f"{name!r} is not shown as file={shown}: {status} {errors} {lines}")


for check in (check_names_outside_ascii, check_unresolved_keys, check_text_file_names):
    check()
for failure in failures:
    print(f"check_scan: {failure}", file=sys.stderr)
if failures:
    sys.exit(1)
print("scan wrote names outside ASCII in ASCII JSON, the keys of a resolved line on an unresolved one, and "
      "paths in text lines as given")
