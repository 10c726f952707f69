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

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from command_check import CommandCheck  # noqa: E402

*command, fixtures = sys.argv[1:]
fixtures = Path(fixtures)
outside = CommandCheck(command, "scan")
scan = outside.run
expect = outside.expect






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
        "arm64ec.sys": (image[:new_header + 4] + struct.pack("<H", 0xA641) + image[new_header + 6:],
                        "for another machine (ARM64EC)"),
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

    # A directory: what is no image for x86, x64 or ARM64 is counted, not refused.
    mixed = work / "mixed"
    mixed.mkdir()
    shutil.copy(driver, mixed / "b.sys")
    (mixed / "a.txt").write_bytes(b"text")
    (mixed / "c.sys").write_bytes(hostile["arm64ec.sys"][0])
    status, output, errors = scan("mixed", cwd=work)
    expect(status == 0, f"a directory with files that are no images: status {status}, not 0: {errors}")
    expect('"mixed": 2 files skipped, not PE images for x86, x64 or ARM64' in errors, f"no note of skipped files: {errors}")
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
        expect(False, f"not JSON: {line!r} ({error})")
        continue
    expect(keys <= record.keys(), f"keys missing in {line}")
expect(len(one[1].splitlines()) > 20, f"the fixtures give only {len(one[1].splitlines())} lines")

emulated = len(command) > 1  # a Windows build, under Wine


def relocated_sections(data, gap):
    """The image with its sections' data moved gap bytes further into the file, a hole before them."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional = struct.unpack_from("<H", data, header + 6)[0], struct.unpack_from("<H", data, header + 20)[0]
    table = header + 24 + optional
    starts = []
    moved = bytearray(data)
    for index in range(count):
        field = table + 40 * index + 20
        start = struct.unpack_from("<I", data, field)[0]
        if start:
            starts.append(start)
            struct.pack_into("<I", moved, field, start + gap)
    first = min(starts)
    return bytes(moved[:first]), bytes(moved[first:])


with tempfile.TemporaryDirectory() as folder:
    work = Path(folder)
    # A long path is named whole, so that messages about files of one folder differ.
    deep = work / ("d" * 70)
    deep.mkdir()
    for name in ("a.sys", "b.sys"):
        (deep / name).write_bytes(b"not an image")
    status, _, errors = scan(str(deep / "a.sys"), str(deep / "b.sys"))
    expect(status == 1 and f'{deep / "a.sys"}": not a PE image' in errors and f'{deep / "b.sys"}": not a PE image' in errors,
           f"long paths are not named whole: {errors}")

    # Standard input is no file to scan; IOCTL_CODE_JOBS is a whole number from 1 to 64.
    status, output, errors = scan("-", str(driver))
    expect(status == 2 and "scan reads files, not standard input" in errors and not output, f"scan -: {status} {errors}")
    for jobs in ("-1", "0", "65", "9999", "abc", "1.5", " 2"):
        status, output, errors = scan(str(driver), jobs=jobs)
        expect(status == 2 and f'IOCTL_CODE_JOBS from 1 to 64, not "{jobs}"' in errors and not output,
               f"IOCTL_CODE_JOBS={jobs!r}: status {status}: {errors}")
    expect(scan(str(driver), jobs="64")[0] == 0 and scan(str(driver), jobs="")[0] == 0, "IOCTL_CODE_JOBS 64 or empty")

    # A walk: what it passes over and what it finds nothing in, one line each, plurals right;
    # a named link to a directory is walked, links inside are counted, not followed.
    tree = work / "tree"
    (tree / "empty").mkdir(parents=True)
    shutil.copy(driver, tree / "driver.sys")
    shutil.copy(fixtures / "decoy_program_no_sends.gcc-x64-O2.exe", tree / "quiet1.exe")
    shutil.copy(fixtures / "decoy_program_no_sends.gcc-x86-O2.exe", tree / "quiet2.exe")
    (tree / "notes.txt").write_bytes(b"text")
    # Wine shows a Unix link as what it points to, and has no fifos.
    if not emulated:
        os.symlink(tree, tree / "loop")
        os.symlink(work / "missing", tree / "broken")
        os.mkfifo(tree / "fifo")
        os.symlink(tree, work / "link")
    walked = "tree" if emulated else "link"
    status, output, errors = scan(walked, cwd=work)
    expected = [f'ioctl-code: "{walked}": 2 images with no control codes found (--verbose names each)',
                f'ioctl-code: "{walked}": 1 file skipped, not a PE image for x86, x64 or ARM64']
    if not emulated:
        expected += ['ioctl-code: "link": 2 entries skipped, not regular files (pipes, devices, sockets and broken '
                     'links are not read)',
                     'ioctl-code: "link": 1 symbolic link to a directory not followed']
    expect(status == 0 and errors.splitlines() == expected, f"the walk of a named link: {status}\n{errors}")
    expect(output.count("use=handled") > 3 and all(f"\tfile={walked}" in line for line in output.splitlines()),
           f"the named link is not walked: {output}")
    for option in ("--verbose", "--json"):
        status, _, errors = scan(option, "tree", cwd=work)
        named = [line for line in errors.splitlines() if "no calls that send control codes" in line]
        expect(len(named) == 2 and "--verbose names each" not in errors, f"{option} does not name each file: {errors}")
    status, output, errors = scan("tree/empty", cwd=work)
    expect((status, output, errors) == (0, "", 'ioctl-code: "tree/empty": holds no files\n'),
           f"an empty folder: {status} {errors}")

    # A note says a walk did not follow something: the codes found are written, status 4.
    status, output, errors = scan(str(fixtures / "asm_table_outside_code.x64.sys"))
    expect(status == 4 and output.count("use=handled") == 2 and "was not followed" in errors,
           f"a result with a note: status {status}: {errors}")

    # Large files cut while they are scanned: never a crash; each is refused or scanned whole.
    # Windows refuses to cut a mapped file, and Wine dies of the fault itself, so natively only.
    if not emulated:
        head, tail = relocated_sections(image, 3 << 20)
        cut_short = 0
        for round_ in range(12):
            paths = []
            for index in range(48):
                path = work / "big" / f"{index:02}.sys"
                path.parent.mkdir(exist_ok=True)
                with open(path, "wb") as big:
                    big.write(head)
                    big.seek(len(head) + (3 << 20))
                    big.write(tail)
                paths.append(path)
            process = subprocess.Popen([*command, "scan", str(work / "big")], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=dict(os.environ, IOCTL_CODE_JOBS="4"))
            for path in paths[round_ % 4::1] + paths[:round_ % 4]:
                os.truncate(path, len(head))
            output, errors = process.communicate(timeout=120)
            output, errors = output.decode(), errors.decode()
            expect(process.returncode in (0, 1), f"a scan of files being cut ended with status {process.returncode}")
            expect(output.endswith("\n") or not output, "a line written in part")
            expect(all(line.endswith(".sys") and "use=handled" in line for line in output.splitlines()),
                   f"lines cut or mixed: {output[-300:]}")
            expect(all(line.startswith("ioctl-code: ") for line in errors.splitlines()), f"messages: {errors[-300:]}")
            cut_short += errors.count("was cut short while it was scanned")
        print(f"check_scan: {cut_short} files were cut under the scan's mapping, each refused whole")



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


def check_json_says_what_text_says():
    """Each fixture's JSON line holds the values of its text line, not just the keys: the code or
    CODE/MASK, use, major (null only where the text has -), the sites, the shape and the file."""
    status, text, errors = scan(str(fixtures), jobs=1)
    records = [json.loads(line) for line in one[1].splitlines()]
    lines = text.splitlines()
    expect(status == one[0] and len(lines) == len(records), f"text and JSON differ in count: {len(lines)} {len(records)}")
    for line, record in zip(lines, records):
        columns = line.split("\t")
        tagged = dict(column.split("=", 1) for column in columns if "=" in column and column[0].isalpha())
        whole = record["mask"] == "0xFFFFFFFF"
        shown = "-" if record["code"] is None else record["code"] + ("" if whole else "/" + record["mask"])
        expect(columns[0] == shown, f"code {columns[0]} against {record}")
        expect(tagged.get("use") == record["use"] and tagged.get("how") == record["how"], f"use/how: {line} {record}")
        expect((tagged.get("major") == "-") == (record["major"] is None) and
               (record["major"] is None or tagged.get("major") == record["major"]), f"major: {line} {record}")
        expect(record["major"] is not None or record["use"] != "handled", f"a handled code without its major: {record}")
        expect(tagged.get("at", "").split(",") == record["sites"], f"sites: {line} {record}")
        expect(Path(tagged.get("file", "")) == Path(record["file"]), f"file: {line} {record}")


def check_trace_says_why_decoys_are_dropped():
    """--trace names each decoy a table hides with the reason it was dropped, and the codes kept
    beside it; a scan without it traces nothing, and the trace of many files comes out in file
    order, the same whatever the threads."""
    cases = [
        ("asm_absolute_table.x64.sys", "0x00222105 dropped: case 5 of the jump_table at 0x180001035, it leads to "
                                       "the default 0x180001081"),
        ("asm_jae_bound.x86.sys", "0x00222C05 dropped: case 5 of the jump_table at "),
        ("asm_two_level_table.x64.sys", "0x00222201 dropped: case 1 of the index_table at 0x180001047, it leads to "
                                        "the default "),
        ("asm_two_level_table.x86.sys", "0x0022220C dropped: case 12 of the index_table at "),
        ("asm_table_outside_code.x64.sys", "0x00222802 dropped: case 2 of the jump_table at "),
        ("driver_two_clusters.clang-x64-O2.sys", "0x00222801 dropped: jump_table at "),
        ("driver_fill_loop.gcc-x64-O2.sys", "into every MajorFunction slot, replaced by the store at "),
    ]
    for name, words in cases:
        status, _, errors = scan("--trace", str(fixtures / name))
        prefix = f'ioctl-code: trace: "{fixtures / name}": '
        expect(status in (0, 4) and any(line.startswith(prefix) and words in line for line in errors.splitlines()),
               f"the trace of {name} does not say {words!r}: {errors}")
    _, _, quiet = scan(str(fixtures / cases[0][0]))
    expect("trace:" not in quiet, f"a scan without --trace traces: {quiet}")

    outside = "asm_table_outside_code.x86.sys"
    status, _, errors = scan("--trace", outside, cwd=fixtures)
    where = f'ioctl-code: trace: "{outside}": '
    expected = [
        where + "install: walked 0x10001000",
        where + "install: 0x10001010 kept: stored at 0x10001004 into MajorFunction[14] (device_control)",
        where + "dispatch 0x10001010 (device_control): walked",
        where + "dispatch 0x10001010 (device_control): 0x00222802 dropped: case 2 of the jump_table at 0x10001026, "
                "its entry points outside the code",
        where + "dispatch 0x10001010 (device_control): 0x00222800 kept: jump_table at 0x10001021,0x10001026 reaches "
                "0x1000102D",
        where + "dispatch 0x10001010 (device_control): 0x00222801 kept: jump_table at 0x10001021,0x10001026 reaches "
                "0x10001034",
        where + "sends: the image imports and exports no function that sends control codes; no call looked for",
        f'ioctl-code: "{outside}": a jump table entry outside the code was not followed',
    ]
    expect(status == 4 and errors.splitlines() == expected, f"the trace of {outside}: {errors}")

    one_thread = scan("--trace", str(fixtures), jobs=1)
    seven = scan("--trace", str(fixtures), jobs=7)
    expect(one_thread == seven, "the trace differs with one thread and with seven")
    files = []
    for line in one_thread[2].splitlines():
        if line.startswith("ioctl-code: trace: "):
            name = line.split('"')[1]
            if not files or files[-1] != name:
                files.append(name)
    expect(len(files) == len(set(files)), "the trace lines of a file are not together")


for check in (check_names_outside_ascii, check_unresolved_keys, check_text_file_names, check_json_says_what_text_says,
              check_trace_says_why_decoys_are_dropped):
    check()
outside.finish(f"scan refused every hostile file with its reason, skipped what is no image, and wrote the same "
               f"{len(one[1].splitlines())} JSON lines with one thread and with seven, each saying what its text "
               "line says")
