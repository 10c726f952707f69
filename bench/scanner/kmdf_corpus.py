#!/usr/bin/env python3
"""Precision and recall of `ioctl-code scan` on framework (KMDF) drivers of Microsoft's samples.

    python3 bench/scanner/kmdf_corpus.py SAMPLES_TREE FRAMEWORKS_TREE WORK_DIR
                                         [--scanner PATH] [--jobs N]

Builds the corpus's drivers (kmdf_build.py) from a Windows-driver-samples tree, against the
framework's public headers of a Windows-Driver-Frameworks tree, with GCC (-O0, -O2, -Os) for
x86 and x64 and clang (-O2 for x86 and x64; -O0, -O2, -Os for ARM64, which has no GCC here)
into WORK_DIR; derives from the sources the codes each handles (kmdf_truth.py), runs the
scanner on every image and compares its handled codes with them. Writes
WORK_DIR/truth/DRIVER.txt, WORK_DIR/report.txt (the tables, every false and missed code, the
scan times) and WORK_DIR/results.json; prints the summary table. Nothing is written into
either tree, and no sample of the samples tree but the corpus's is read. Exit status 0, or 2
for bad arguments, 3 when a tree, the scanner or a tool cannot be read or run.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ of the modules beside them in the tree
import kmdf_build  # noqa: E402
import kmdf_truth  # noqa: E402
from reactos_corpus import driver_sections, label, per_driver_counts, scan, score, summary_lines  # noqa: E402

CONFIGS = [("gcc", "x86", "0"), ("gcc", "x86", "2"), ("gcc", "x86", "s"),
           ("gcc", "x64", "0"), ("gcc", "x64", "2"), ("gcc", "x64", "s"),
           ("clang", "x86", "2"), ("clang", "x64", "2"),
           ("clang", "arm64", "0"), ("clang", "arm64", "2"), ("clang", "arm64", "s")]

# The configuration whose preprocessor reads each machine's sources for the truth.
TRUTH_CONFIGS = {"x86": ("gcc", "x86", "2"), "x64": ("gcc", "x64", "2"),
                 "arm64": ("clang", "arm64", "2")}

# Runs of the scanner on each image, for its time; the first gives the findings.
TIMED_RUNS = 3


def timed_scan(scanner, image):
    """The scanner's findings and note, and the median of its wall times in ms."""
    times = []
    for _ in range(TIMED_RUNS):
        started = time.perf_counter()
        result = scan(scanner, image) if not times else \
            subprocess.run([scanner, "scan", "--json", image], capture_output=True)
        times.append((time.perf_counter() - started) * 1000)
        if len(times) == 1:
            findings, note = result
    return findings, note, {"ms": round(statistics.median(times), 1)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("samples", help="a Windows-driver-samples tree")
    parser.add_argument("frameworks", help="a Windows-Driver-Frameworks tree (src/publicinc/wdf)")
    parser.add_argument("work", help="where the builds, truth files and report go")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--scanner", default=os.path.join(root, "build/native/cli/ioctl-code"))
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    samples, frameworks = os.path.abspath(args.samples), os.path.abspath(args.frameworks)
    work = os.path.abspath(args.work)
    present = [s for s in kmdf_build.SAMPLES if os.path.isdir(os.path.join(samples, s))]
    if not present:
        print("kmdf_corpus: %s has none of the corpus's samples (%s, ...): not a "
              "Windows-driver-samples tree" % (samples, kmdf_build.SAMPLES[0]), file=sys.stderr)
        return 3
    if not os.path.isdir(os.path.join(frameworks, "src/publicinc/wdf/kmdf")):
        print("kmdf_corpus: %s has no src/publicinc/wdf/kmdf: not a Windows-Driver-Frameworks "
              "tree" % frameworks, file=sys.stderr)
        return 3
    if not os.access(args.scanner, os.X_OK):
        print("kmdf_corpus: cannot run the scanner %s" % args.scanner, file=sys.stderr)
        return 3
    tools = [kmdf_build.Toolchain(*c) for c in CONFIGS]
    needed = {cmd for t in tools for cmd in (t.cc[0], t.cxx[0], t.nm, t.dlltool[0], t.strip)}
    missing = sorted(cmd for cmd in needed | {"ld.lld"} if shutil.which(cmd) is None)
    if missing:
        print("kmdf_corpus: cannot find %s" % ", ".join(missing), file=sys.stderr)
        return 3
    try:
        return measure(args, samples, frameworks, work, tools)
    except (OSError, RuntimeError) as e:
        print("kmdf_corpus: %s" % e, file=sys.stderr)
        return 3


def measure(args, samples, frameworks, work, tools):
    started = time.time()
    gen = os.path.join(work, "gen")
    tree = kmdf_build.copy_samples(samples, gen)
    arches = sorted({t.arch for t in tools})
    drivers = {arch: kmdf_build.find_drivers(tree, frameworks, arch) for arch in arches}
    kmdf_build.generate_headers(frameworks, gen, [d for arch in arches for d in drivers[arch]])

    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    builds = {(t.name, d.name): pool.submit(kmdf_build.build_driver, t, d, gen,
                                            os.path.join(work, t.name, d.name))
              for t in tools for d in drivers[t.arch]}
    for future in builds.values():
        future.result()
    # Reading the sources is Python's own work: processes, once the compilers are done.
    pool = concurrent.futures.ProcessPoolExecutor(args.jobs)
    truth_tool = {arch: kmdf_build.Toolchain(*TRUTH_CONFIGS[arch]) for arch in arches}
    truths = {(arch, d.name): pool.submit(kmdf_truth.driver_truth, truth_tool[arch], d, gen,
                                          os.path.join(work, "truth", arch, d.name))
              for arch in arches for d in drivers[arch]}
    truth = {}
    rows_of = {}
    for (arch, name), future in sorted(truths.items()):
        try:
            rows_of[(arch, name)] = future.result()
        except RuntimeError:
            truth[(arch, name)] = None
            continue
        truth[(arch, name)] = {r[0] for r in rows_of[(arch, name)]}
    names = sorted({d.name for arch in arches for d in drivers[arch]})
    for name in names:
        lines = {}
        for arch in arches:
            for r in rows_of.get((arch, name), []):
                key = (r[0], os.path.relpath(r[1], tree), r[2])
                entry = lines.setdefault(key, [r, []])
                entry[1].append(arch)
        text = "".join("%s\t0x%08X\t%s\t%s\t%s:%d\t%s\t%s\t%s\n" % (
            name, code, ",".join(r[6]), ",".join(arches_of), path, line, r[3], r[4],
            label(r[1], r[2], r[5])) for (code, path, line), (r, arches_of) in sorted(
                lines.items(), key=lambda item: (item[0][1], item[0][2])))
        kmdf_build.write(os.path.join(work, "truth", name + ".txt"), text)
    built_at = time.time()

    results, skipped = score(tools, drivers, builds, truth, lambda image: timed_scan(args.scanner, image))
    report = []
    scanned_at = time.time()

    summary = summary_lines(tools, results, 15)
    report += summary + ["", "(exact: drivers with codes whose handled findings are exactly "
                         "their codes; a driver without codes counts in precision only)", ""]
    report += per_driver_counts(tools, results, names, 15) + [""]
    report.append("scan ms (median of %d) per driver " % TIMED_RUNS +
                  " ".join("%15s" % t.name for t in tools))
    for name in names:
        cells = []
        for tool in tools:
            r = next((r for r in results[tool.name] if r["driver"] == name), None)
            cells.append("%15s" % ("-" if r is None else "%.1f" % r["ms"]))
        report.append("%-31s %s" % (name, " ".join(cells)))
    report.append("")
    report.extend(driver_sections(tools, results, skipped, 16, 15))
    for sample, why in sorted(kmdf_build.NOT_BUILT.items()):
        report.append("%-32s %s" % (sample, why))
    report.append("")
    report.append("build and truth %.0f s, scan and compare %.0f s, total %.0f s" % (
        built_at - started, scanned_at - built_at, scanned_at - started))
    kmdf_build.write(os.path.join(work, "report.txt"), "\n".join(report) + "\n")
    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump({"results": results, "skipped": skipped, "not_built": kmdf_build.NOT_BUILT},
                  f, indent=1)
    print("\n".join(summary))
    print("skipped: " + ", ".join(["%s (%d configs)" % (n, len(w))
                                   for n, w in sorted(skipped.items())] +
                                  ["%s (not built)" % s for s in sorted(kmdf_build.NOT_BUILT)]))
    print("report: %s (%.0f s)" % (os.path.join(work, "report.txt"), scanned_at - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
