#!/usr/bin/env python3
"""What `ioctl-code surface` costs beside `ioctl-code scan` on the same files: Wine's drivers of
both architectures, then each whole PE folder, on one thread, the median of several runs each.
Prints figures; never fails on time.

    python3 bench/scanner/surface_bench.py IOCTL-CODE [FOLDER...]
"""

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

RUNS = 5
FOLDERS = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/i386-linux-gnu/wine/i386-windows"]


def median_seconds(command, paths):
    environment = dict(os.environ, IOCTL_CODE_JOBS="1")
    times = []
    for _ in range(RUNS):
        started = time.perf_counter()
        subprocess.run([command, *paths], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def compare(program, what, paths):
    scan = median_seconds(program, ["scan", "--json", *paths])
    surface = median_seconds(program, ["surface", "--json", *paths])
    print(f"{what}: scan {scan * 1000:.1f} ms, surface {surface * 1000:.1f} ms ({surface / scan:.2f} times)")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    folders = [Path(folder) for folder in (sys.argv[2:] or FOLDERS) if Path(folder).is_dir()]
    if not folders:
        print("surface_bench: no folder to read (tools/install-deps installs Wine's PE files)")
        return
    for folder in folders:
        drivers = sorted(str(path) for path in folder.glob("*.sys"))
        if drivers:
            compare(program, f"{folder}: its {len(drivers)} drivers, one thread", drivers)
        compare(program, f"{folder}: the whole folder, one thread", [str(folder)])


if __name__ == "__main__":
    main()
