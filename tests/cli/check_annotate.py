#!/usr/bin/env python3
"""Runs the real ioctl-code annotate (the command line given, an emulator first if any) on a
real listing, objdump -d of Wine's mountmgr.sys, and checks that the documented sed gives the
listing back byte for byte, from standard input and from a file, with Unix and Windows line
endings, and that the marked instructions are those checked by hand against the headers. The
listing in UTF-16, either byte order, is annotated in UTF-16 as in UTF-8, and the documented
iconv around the sed gives it back too.
Skips, saying why, without objdump or the file. Usage: check_annotate.py [EMULATOR...] IOCTL-CODE"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

COMMAND = [str(Path(word).resolve()) if Path(word).is_file() else word for word in sys.argv[1:]]  # run elsewhere too
SKIPPED = 77  # SKIP_RETURN_CODE in tests/cli/CMakeLists.txt
OBJDUMP = "x86_64-w64-mingw32-objdump"
DRIVER = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/mountmgr.sys")
STRIP = ["sed", "-E", r"s/\t; ioctl-code:[ -~]*(\r?)$/\1/"]
MARKS = {"UTF-16LE": b"\xff\xfe", "UTF-16BE": b"\xfe\xff"}

# Each marked instruction (objdump's third column) and its mark, in the listing's order, checked
# by hand: the mountmgr codes are CTL_CODE('m' = 0x6D, function, METHOD_BUFFERED, access) of
# ddk/mountmgr.h (0x6D0008 function 2 any access, 0x6D4084 function 33 read, 0x6DC080 function 32
# read and write); the others are the disk, storage, volume and CD-ROM requests that Wine's
# mountmgr answers for its disk devices. 0x10000 is compared with a size there: annotate names
# values, and it is IOCTL_BEEP_SET's.
EXPECTED = [
    ("cmp    $0x10000,%ebx", "IOCTL_BEEP_SET"),
    ("cmp    $0x2d1080,%eax", "IOCTL_STORAGE_GET_DEVICE_NUMBER"),
    ("cmp    $0x70000,%eax", "IOCTL_DISK_GET_DRIVE_GEOMETRY"),
    ("cmp    $0x700a0,%eax", "IOCTL_DISK_GET_DRIVE_GEOMETRY_EX"),
    ("cmp    $0x2d1400,%eax", "IOCTL_STORAGE_QUERY_PROPERTY"),
    ("cmp    $0x560000,%eax", "IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS"),
    ("cmp    $0x24000,%eax", "IOCTL_CDROM_READ_TOC"),
    ("mov    $0x24000,%edx", "IOCTL_CDROM_READ_TOC"),
    ("cmp    $0x6dc080,%eax", "IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE"),
    ("cmp    $0x6d0008,%eax", "IOCTL_MOUNTMGR_QUERY_POINTS"),
    ("cmp    $0x6d4084,%eax", "IOCTL_MOUNTMGR_QUERY_UNIX_DRIVE"),
]


def run(arguments, stdin=b"", cwd=None):
    result = subprocess.run(COMMAND + arguments, input=stdin, capture_output=True, cwd=cwd, check=False)
    if result.returncode != 0:
        sys.exit(f"{arguments}: exit status {result.returncode}: {result.stderr!r}")
    return result.stdout


def strip(annotated, encoding=None):
    """The documented sed, with iconv to UTF-8 and back around it for UTF-16."""
    if encoding is None:
        return subprocess.run(STRIP, input=annotated, capture_output=True, check=True).stdout
    to_utf8 = subprocess.run(["iconv", "-f", encoding, "-t", "UTF-8"], input=annotated, capture_output=True, check=True)
    stripped = strip(to_utf8.stdout)
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding], input=stripped, capture_output=True, check=True).stdout


def marked(annotated):
    found = []
    for line in annotated.decode("ascii").splitlines():
        if "\t; ioctl-code:" in line:
            columns, mark = line.split("\t; ioctl-code: ")
            found.append((columns.split("\t")[2].strip(), mark))
    return found


if shutil.which(OBJDUMP) is None or not DRIVER.is_file():
    print(f"skipped: needs {OBJDUMP} (binutils-mingw-w64-x86-64) and {DRIVER} (wine64)")
    sys.exit(SKIPPED)
listing = subprocess.run([OBJDUMP, "-d", str(DRIVER)], capture_output=True, check=True).stdout
with tempfile.TemporaryDirectory() as folder:
    for name, text in (("unix", listing), ("windows", listing.replace(b"\n", b"\r\n"))):
        Path(folder, "listing.txt").write_bytes(text)
        annotated = run(["annotate"], text)
        if run(["annotate", "listing.txt"], cwd=folder) != annotated:
            sys.exit(f"{name}: annotating the file differs from annotating standard input")
        if strip(annotated) != text:
            sys.exit(f"{name}: the documented sed does not give the listing back")
        for encoding, mark in MARKS.items():
            wide = mark + text.decode("ascii").encode(encoding.lower())
            annotated_wide = run(["annotate"], wide)
            if annotated_wide != mark + annotated.decode("ascii").encode(encoding.lower()):
                sys.exit(f"{name}, {encoding}: not annotated as the same listing in UTF-8 is")
            if strip(annotated_wide, encoding) != wide:
                sys.exit(f"{name}, {encoding}: iconv and the documented sed do not give the listing back")
        found = marked(annotated.replace(b"\r", b""))
        if found != EXPECTED:
            sys.exit(f"{name}: marked {found}, expected {EXPECTED}")
listed = [line.split("\t") for line in run(["annotate", "--list"], listing).decode("ascii").splitlines()]
counts = {}
for _, names in EXPECTED:
    counts[names] = counts.get(names, 0) + 1
if {line[7][len("names="):]: int(line[8][len("count="):]) for line in listed} != counts:
    sys.exit(f"--list gives {listed}, expected the counts {counts}")
print(f"{len(listing):,} bytes of listing: the sed gives them back, and the {len(EXPECTED)} marks are the expected ones")
