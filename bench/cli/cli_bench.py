#!/usr/bin/env python3
"""Decodes 1,000,000 codes from a file into /dev/null with ioctl-code and with a plain
Python decoder, in the same run; prints the median times, their ratio and peak memory.
Usage: cli_bench.py IOCTL-CODE"""
import filecmp
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUNS = 7
program = sys.argv[1]
python_decoder = [sys.executable, str(Path(__file__).with_name("python_decoder.py"))]


def write_codes(path, count):
    # Codes as traces show them: mostly named device types, some vendor ones, every form.
    rng = random.Random(0x2D1400)
    forms = ["{:X}", "0x{:08X}", "{:x}h", "{:08X}"]
    with open(path, "w") as file:
        for _ in range(count):
            device = rng.choice([rng.randint(1, 0x65), rng.randint(1, 0x65), rng.randint(0x8000, 0xFFFF)])
            value = device << 16 | rng.randrange(1 << 16)
            file.write(rng.choice(forms).format(value) + "\n")


def measure(command, path):
    """Wall time and peak resident memory (KiB) of one run, output to /dev/null. GNU time
    reports the memory: a child's own figure inherits its parent's size at fork."""
    with open(path, "rb") as stdin, open(os.devnull, "wb") as stdout, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command, stdin=stdin, stdout=stdout, check=True)
        elapsed = time.perf_counter() - start
        return elapsed, int(peak.read().split()[-1])


with tempfile.TemporaryDirectory() as folder:
    small, large = Path(folder, "codes-100k.txt"), Path(folder, "codes-1m.txt")
    write_codes(small, 100_000)
    write_codes(large, 1_000_000)
    outputs = [Path(folder, "ioctl-code.out"), Path(folder, "python.out")]
    for command, output in zip(([program, "decode"], python_decoder), outputs):
        with open(large, "rb") as stdin, open(output, "wb") as stdout:
            subprocess.run(command, stdin=stdin, stdout=stdout, check=True)
    print(f"ioctl-code and the Python decoder print the same: {filecmp.cmp(*outputs, shallow=False)}")

    times = {"ioctl-code": [], "python": []}
    peaks = {"ioctl-code": 0, "python": 0}
    for _ in range(RUNS):  # alternating, so that drift in the machine hits both alike
        for name, command in (("ioctl-code", [program, "decode"]), ("python", python_decoder)):
            elapsed, peak = measure(command, large)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    native, python = statistics.median(times["ioctl-code"]), statistics.median(times["python"])
    print(f"1,000,000 codes to /dev/null, median of {RUNS}: ioctl-code {native * 1000:.1f} ms "
          f"({native * 1e9 / 1_000_000:.0f} ns a code), Python {python * 1000:.0f} ms; "
          f"ioctl-code is {python / native:.1f} times faster")
    _, small_peak = measure([program, "decode"], small)
    print(f"peak memory of ioctl-code: {small_peak} KiB for 100,000 codes, {peaks['ioctl-code']} KiB for 1,000,000 "
          f"(Python: {peaks['python']} KiB)")
