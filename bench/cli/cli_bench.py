#!/usr/bin/env python3
"""Decodes 1,000,000 codes into /dev/null with ioctl-code and with a plain Python decoder of
the same output, in the same run, once for random codes and once for codes drawn from the
table of known names; prints the nanoseconds a code, best and median of alternating runs
(the best shows the program, the median the machine too), their ratio and peak memory.
Then the cost of refusals: 2,000,000 lines alternating good and bad beside 1,000,000 good
ones, into a pipe. Usage: cli_bench.py IOCTL-CODE"""
import filecmp
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUNS = 7
COUNT = 1_000_000
program = sys.argv[1]
python_decoder = [sys.executable, str(Path(__file__).with_name("python_decoder.py"))]
TABLE = Path(__file__).resolve().parent.parent.parent / "cli" / "known_codes" / "known_codes.inc"
KNOWN = [int(code, 16) for code in re.findall(r"KNOWN_CODE\(\w+, (0x[0-9A-F]+),", TABLE.read_text())]


def write_codes(path, count, draw):
    rng = random.Random(0x2D1400)
    forms = ["{:X}", "0x{:08X}"]  # what both decoders read
    with open(path, "w") as file:
        for _ in range(count):
            file.write(rng.choice(forms).format(draw(rng)) + "\n")


def random_code(rng):
    return rng.getrandbits(32)


def known_code(rng):
    return rng.choice(KNOWN)


def measure(command, path, stdout=os.devnull):
    """Wall time and peak resident memory (KiB) of one run. GNU time reports the memory: a
    child's own figure inherits its parent's size at fork."""
    with open(path, "rb") as stdin, open(stdout, "wb") as output, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command, stdin=stdin, stdout=output,
                       stderr=subprocess.DEVNULL, check=False)
        elapsed = time.perf_counter() - start
        return elapsed, int(peak.read().split()[-1])


def compare_with_python(folder, name, draw):
    codes = Path(folder, f"{name}.txt")
    write_codes(codes, COUNT, draw)
    outputs = [Path(folder, f"{name}.ioctl-code"), Path(folder, f"{name}.python")]
    for command, output in zip(([program, "decode"], python_decoder), outputs):
        with open(codes, "rb") as stdin, open(output, "wb") as stdout:
            subprocess.run(command, stdin=stdin, stdout=stdout, check=True)
    same = filecmp.cmp(*outputs, shallow=False)
    for output in outputs:
        output.unlink()
    os.sync()  # the files just written would otherwise go to disk during the timed runs
    times = {"ioctl-code": [], "python": []}
    peaks = {"ioctl-code": 0, "python": 0}
    for command in ([program, "decode"], python_decoder):  # one untimed run of each first
        measure(command, codes)
    for _ in range(RUNS):  # alternating, so that drift in the machine hits both alike
        for who, command in (("ioctl-code", [program, "decode"]), ("python", python_decoder)):
            elapsed, peak = measure(command, codes)
            times[who].append(elapsed)
            peaks[who] = max(peaks[who], peak)
    for statistic in (min, statistics.median):
        native, python = statistic(times["ioctl-code"]), statistic(times["python"])
        print(f"{COUNT:,} {name} codes to /dev/null, {statistic.__name__} of {RUNS} (same output: {same}): "
              f"ioctl-code {native * 1e9 / COUNT:.0f} ns a code, Python {python * 1e9 / COUNT:.0f} ns; "
              f"ioctl-code is {python / native:.1f} times faster")
    return codes, peaks


def through_a_pipe(command, path):
    """Wall time of command reading path, its output read by cat from a pipe."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        writer = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=writer.stdout, stdout=subprocess.DEVNULL)
        writer.stdout.close()
        reader.wait()
        writer.wait()
        return time.perf_counter() - start


def against_cat(folder, codes):
    """decode into a pipe beside cat copying decode's own output into the same kind of pipe:
    what the decoding costs over moving its bytes."""
    output = Path(folder, "decoded.txt")
    with open(codes, "rb") as stdin, open(output, "wb") as stdout:
        subprocess.run([program, "decode"], stdin=stdin, stdout=stdout, check=True)
    decode, copy = [], []
    for _ in range(RUNS):
        decode.append(through_a_pipe([program, "decode"], codes))
        copy.append(through_a_pipe(["cat"], output))
    native, cat = statistics.median(decode), statistics.median(copy)
    print(f"into a pipe, median of {RUNS}: decode {COUNT:,} random codes {native * 1000:.0f} ms, cat of its "
          f"{output.stat().st_size / 1e6:.0f} MB of output {cat * 1000:.0f} ms; decode costs {native / cat:.2f} times cat")
    output.unlink()


def refusal_cost(folder):
    """Into a pipe, as a user's next command would read it; the refusals go to a file."""
    rng = random.Random(7)
    good, alternating = Path(folder, "good.txt"), Path(folder, "alternating.txt")
    with open(good, "w") as only_good, open(alternating, "w") as mixed:
        for _ in range(COUNT):
            only_good.write(f"{rng.getrandbits(32):X}\n")
            mixed.write(f"{rng.getrandbits(32):X}\nzz\n")
    figures = {}
    for name, path in (("1,000,000 good lines", good), ("2,000,000 alternating lines", alternating)):
        runs = []
        for _ in range(RUNS):
            with open(path, "rb") as stdin, tempfile.TemporaryFile() as errors:
                start = time.perf_counter()
                reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
                subprocess.run([program, "decode"], stdin=stdin, stdout=reader.stdin, stderr=errors, check=False)
                reader.stdin.close()
                reader.wait()
                runs.append(time.perf_counter() - start)
        figures[name] = statistics.median(runs)
    print(f"into a pipe, median of {RUNS}: " + ", ".join(f"{name} {seconds * 1000:.0f} ms"
                                                        for name, seconds in figures.items()))


with tempfile.TemporaryDirectory() as folder:
    random_codes, random_peaks = compare_with_python(folder, "random", random_code)
    _, known_peaks = compare_with_python(folder, "known", known_code)
    small = Path(folder, "small.txt")
    write_codes(small, COUNT // 10, random_code)
    _, small_peak = measure([program, "decode"], small)
    print(f"peak memory of ioctl-code: {small_peak} KiB for {COUNT // 10:,} codes, "
          f"{max(random_peaks['ioctl-code'], known_peaks['ioctl-code'])} KiB for {COUNT:,} "
          f"(Python: {max(random_peaks['python'], known_peaks['python'])} KiB)")
    against_cat(folder, random_codes)
    refusal_cost(folder)
