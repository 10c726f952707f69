#!/usr/bin/env python3
"""Annotates a large real listing, objdump -d of Wine's 64-bit PE DLLs (about 300 MB, written
to a temporary file once), with ioctl-code and counts its hexadecimal numbers with grep in
the same run, alternating, each into a file: prints the MB/s of each, best and median, their ratio, and peak
memory, also for a tenth of the listing to show that memory stays flat. grep runs in the
session's locale and in the C locale, where it is faster. Usage: annotate_bench.py IOCTL-CODE"""
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUNS = 5
LISTING_BYTES = 300_000_000
OBJDUMP = "x86_64-w64-mingw32-objdump"
DLLS = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows")
program = sys.argv[1]


def write_listing(path, size):
    """The listings of the DLLs in name order, until there are size bytes."""
    written = 0
    with open(path, "wb") as listing:
        for dll in sorted(DLLS.glob("*.dll")):
            written += listing.write(subprocess.run([OBJDUMP, "-d", str(dll)], capture_output=True, check=True).stdout)
            if written >= size:
                break
    return written


def measure(command):
    """Wall time and peak resident memory (KiB) of one run, its output into a temporary file:
    GNU grep stops at the first match when it sees /dev/null. GNU time reports the memory: a
    child's own figure inherits its parent's size at fork."""
    with tempfile.TemporaryFile() as output, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command, stdout=output, check=True)
        elapsed = time.perf_counter() - start
        return elapsed, int(peak.read().split()[-1])


if shutil.which(OBJDUMP) is None or not DLLS.is_dir():
    print(f"annotate bench skipped: needs {OBJDUMP} and Wine's DLLs in {DLLS}")
    sys.exit(0)
with tempfile.TemporaryDirectory() as folder:
    listing, tenth = Path(folder, "listing.txt"), Path(folder, "tenth.txt")
    size = write_listing(listing, LISTING_BYTES)
    with open(listing, "rb") as whole:
        tenth.write_bytes(whole.read(size // 10))
    marked = subprocess.run([program, "annotate", str(listing)], capture_output=True, check=True).stdout.count(
        b"\t; ioctl-code:")
    commands = {
        "annotate": [program, "annotate", str(listing)],
        "grep": ["grep", "-c", "-E", "0x[0-9a-fA-F]+", str(listing)],
        "grep (C locale)": ["env", "LC_ALL=C", "grep", "-c", "-E", "0x[0-9a-fA-F]+", str(listing)],
    }
    times = {who: [] for who in commands}
    peaks = {who: 0 for who in commands}
    for command in commands.values():  # one untimed run of each first, the file in the page cache
        measure(command)
    for _ in range(RUNS):  # alternating, so that drift in the machine hits all alike
        for who, command in commands.items():
            elapsed, peak = measure(command)
            times[who].append(elapsed)
            peaks[who] = max(peaks[who], peak)
    _, tenth_peak = measure([program, "annotate", str(tenth)])
    print(f"annotate: a listing of {size / 1e6:.0f} MB, {marked:,} lines marked")
    for statistic in (min, statistics.median):
        rates = {who: size / 1e6 / statistic(seconds) for who, seconds in times.items()}
        print(f"{statistic.__name__} of {RUNS}: " + ", ".join(f"{who} {rate:.0f} MB/s" for who, rate in rates.items()) +
              f"; annotate / grep {rates['annotate'] / rates['grep']:.2f}, "
              f"annotate / grep (C locale) {rates['annotate'] / rates['grep (C locale)']:.2f}")
    print(f"peak memory: annotate {tenth_peak} KiB for {size / 10e6:.0f} MB, {peaks['annotate']} KiB for "
          f"{size / 1e6:.0f} MB; grep {peaks['grep']} KiB")
