#!/usr/bin/env python3
"""Precision and recall of `ioctl-code scan` on ReactOS's drivers.

    python3 bench/scanner/reactos_corpus.py REACTOS_TREE WORK_DIR [--scanner PATH] [--jobs N]

Builds the corpus's drivers from a ReactOS source tree with GCC (-O0, -O2, -Os) and clang
(-O2) for x86 and x64 into WORK_DIR, derives from the sources the codes each handles
(reactos_truth.py), runs the scanner on every image and compares its handled codes with
them. Writes WORK_DIR/truth/ARCH/DRIVER.txt, WORK_DIR/report.txt (the tables, every false
and missed code) and WORK_DIR/results.json; prints the summary table. Nothing is written
into the ReactOS tree. Exit status 0, or 2 for bad arguments, 3 when the tree, the
scanner or a tool cannot be read or run.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ of the two modules beside them in the tree
import reactos_build  # noqa: E402
import reactos_truth  # noqa: E402

CONFIGS = [("gcc", "i386", "0"), ("gcc", "i386", "2"), ("gcc", "i386", "s"),
           ("gcc", "amd64", "0"), ("gcc", "amd64", "2"), ("gcc", "amd64", "s"),
           ("clang", "i386", "2"), ("clang", "amd64", "2")]


def score(tools, drivers, builds, truth, scan_one):
    """Each configuration's rows, a driver each, comparing what scan_one(image) finds (findings,
    note, and more fields for the row) with the driver's truth; and the builds skipped, why."""
    results = {}
    skipped = {}
    for tool in tools:
        rows = []
        for d in drivers[tool.arch]:
            image, error = builds[(tool.name, d.name)].result()
            codes = truth[(tool.arch, d.name)]
            if image is None or codes is None:
                skipped.setdefault(d.name, {})[tool.name] = error or "no truth: its sources " \
                    "do not preprocess"
                continue
            findings, note, more = scan_one(image)
            right, wrong, found, false_codes = compare(findings, codes)
            missed = sorted(codes - found)
            rows.append(dict({"driver": d.name, "truth": len(codes), "findings": len(findings),
                              "right": right, "wrong": wrong, "found": len(found),
                              "false": [fmt(c) for c in false_codes],
                              "missed": [fmt(c) for c in missed], "note": note}, **more))
        results[tool.name] = rows
    return results, skipped


def summary_lines(tools, results, width):
    """The table of precision and recall, a line per configuration."""
    lines = ["%-*s drivers with-codes exact  truth found  findings right  precision recall" %
             (width, "config")]
    for tool in tools:
        rows = results[tool.name]
        t = sum(r["truth"] for r in rows)
        f = sum(r["found"] for r in rows)
        n = sum(r["findings"] for r in rows)
        ok = sum(r["right"] for r in rows)
        coded = [r for r in rows if r["truth"]]
        exact = sum(1 for r in coded if not r["false"] and not r["missed"])
        lines.append("%-*s %7d %10d %5d %6d %5d %9d %5d  %9s %6s" % (
            width, tool.name, len(rows), len(coded), exact, t, f, n, ok, ratio(ok, n), ratio(f, t)))
    return lines


def per_driver_counts(tools, results, names, width):
    """Found over true codes (and the false ones) of each driver in each configuration."""
    lines = ["found/truth (+false) per driver " + " ".join("%*s" % (width, t.name) for t in tools)]
    for name in names:
        cells = []
        for tool in tools:
            r = next((r for r in results[tool.name] if r["driver"] == name), None)
            cells.append("%*s" % (width, "skipped" if r is None else "%d/%d%s" % (
                r["found"], r["truth"], " +%d" % r["wrong"] if r["wrong"] else "")))
        lines.append("%-31s %s" % (name, " ".join(cells)))
    return lines


def driver_sections(tools, results, skipped, name_width, config_width):
    """The report's section for each configuration, every driver's figures with its false and
    missed codes and what the scanner said, then the builds skipped and why."""
    lines = []
    for tool in tools:
        lines.append("== %s" % tool.name)
        lines.append("%-*s truth found findings right  precision recall  exact" % (name_width + 1, "driver"))
        for r in results[tool.name]:
            lines.append("%-*s %6d %5d %8d %5d  %9s %6s  %s" % (
                name_width, r["driver"], r["truth"], r["found"], r["findings"], r["right"],
                ratio(r["right"], r["findings"]), ratio(r["found"], r["truth"]),
                "yes" if not r["false"] and not r["missed"] else "no"))
            if r["false"]:
                lines.append("    false:  " + " ".join(r["false"]))
            if r["missed"]:
                lines.append("    missed: " + " ".join(r["missed"]))
            if r["note"]:
                lines.append("    scanner: " + r["note"].replace("\n", "; "))
        lines.append("")
    lines.append("== skipped")
    for name, why in sorted(skipped.items()):
        for config, error in sorted(why.items()):
            lines.append("%-*s %-*s %s" % (name_width, name, config_width, config, error))
    return lines


def scan(scanner, image):
    """The scanner's handled findings: [(code, mask)], and what it said on stderr."""
    proc = subprocess.run([scanner, "scan", "--json", image], capture_output=True, text=True)
    findings = []
    for line in proc.stdout.splitlines():
        item = json.loads(line)
        if item.get("use") == "handled":
            findings.append((int(item["code"], 16), int(item.get("mask") or "0xFFFFFFFF", 16)))
    return sorted(set(findings)), proc.stderr.strip().replace(image, os.path.basename(image))


def compare(findings, truth):
    """A finding with a mask matches every truth code it covers. It is right when it covers
    at least one; every truth code a finding covers is found."""
    right = wrong = 0
    found = set()
    false_codes = []
    for code, mask in findings:
        covered = {t for t in truth if t & mask == code & mask}
        if covered:
            right += 1
            found |= covered
        else:
            wrong += 1
            false_codes.append(code if mask == 0xFFFFFFFF else (code, mask))
    return right, wrong, found, false_codes


def ratio(a, b):
    return "%.3f" % (a / b) if b else "-"


def fmt(code):
    return "0x%08X/%08X" % code if isinstance(code, tuple) else "0x%08X" % code


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tree", help="a ReactOS source tree (drivers/ and sdk/)")
    parser.add_argument("work", help="where the builds, truth files and report go")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--scanner", default=os.path.join(root, "build/native/cli/ioctl-code"))
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    tree, work = os.path.abspath(args.tree), os.path.abspath(args.work)
    for need in ("drivers", "sdk/include/xdk"):
        if not os.path.isdir(os.path.join(tree, need)):
            print("reactos_corpus: %s has no %s: not a ReactOS tree" % (tree, need), file=sys.stderr)
            return 3
    if not os.access(args.scanner, os.X_OK):
        print("reactos_corpus: cannot run the scanner %s" % args.scanner, file=sys.stderr)
        return 3
    tools = [reactos_build.Toolchain(*c) for c in CONFIGS]
    missing = sorted({cmd for t in tools for cmd in (t.cc[0], t.cxx[0], t.nm, t.dlltool[0], t.strip)
                      if shutil.which(cmd) is None})
    if missing:
        print("reactos_corpus: cannot find %s" % ", ".join(missing), file=sys.stderr)
        return 3
    try:
        return measure(args, tree, work, tools)
    except OSError as e:
        print("reactos_corpus: %s" % e, file=sys.stderr)
        return 3


def measure(args, tree, work, tools):
    started = time.time()
    gen = os.path.join(work, "gen")
    reactos_build.generate_headers(tree, gen)
    drivers = {arch: reactos_build.find_drivers(tree, gen, arch) for arch in ("i386", "amd64")}
    for arch_drivers in drivers.values():
        reactos_build.trace_headers(arch_drivers, gen)

    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    builds = {(t.name, d.name): pool.submit(reactos_build.build_driver, t, d, tree, gen,
                                            os.path.join(work, t.name, d.name))
              for t in tools for d in drivers[t.arch]}
    for future in builds.values():
        future.result()
    # Reading the sources is Python's own work: processes, once the compilers are done.
    pool = concurrent.futures.ProcessPoolExecutor(args.jobs)
    truth_tool = {arch: reactos_build.Toolchain("gcc", arch, "2") for arch in drivers}
    truths = {(arch, d.name): pool.submit(reactos_truth.driver_truth, truth_tool[arch], d, tree,
                                          gen, os.path.join(work, "truth", arch, d.name))
              for arch in drivers for d in drivers[arch]}
    truth = {}
    for (arch, name), future in sorted(truths.items()):
        try:
            rows = future.result()
        except RuntimeError:
            truth[(arch, name)] = None
            continue
        truth[(arch, name)] = {r[0] for r in rows}
        lines = ["%s\t0x%08X\t%s:%d\t%s\t%s\t%s" % (name, r[0], os.path.relpath(r[1], tree),
                                                    r[2], r[3], r[4], label(r[1], r[2], r[5]))
                 for r in rows]
        reactos_build.write(os.path.join(work, "truth", arch, name + ".txt"),
                            "".join(l + "\n" for l in lines))
    built_at = time.time()

    results, skipped = score(tools, drivers, builds, truth, lambda image: scan(args.scanner, image) + ({},))
    report = []
    scanned_at = time.time()

    summary = summary_lines(tools, results, 13)
    report += summary + ["", "(exact: drivers with codes whose handled findings are exactly "
                         "their codes; a driver without codes counts in precision only)", ""]
    names = sorted({r["driver"] for rows in results.values() for r in rows})
    report += per_driver_counts(tools, results, names, 13) + [""]
    report.extend(driver_sections(tools, results, skipped, 10, 13))
    report.append("")
    report.append("build and truth %.0f s, scan and compare %.0f s, total %.0f s" % (
        built_at - started, scanned_at - built_at, scanned_at - started))
    reactos_build.write(os.path.join(work, "report.txt"), "\n".join(report) + "\n")
    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump({"results": results, "skipped": skipped}, f, indent=1)
    print("\n".join(summary))
    print("skipped: " + ", ".join("%s (%d configs)" % (n, len(w)) for n, w in sorted(skipped.items())))
    print("report: %s (%.0f s)" % (os.path.join(work, "report.txt"), scanned_at - started))
    return 0


def label(path, line, expr):
    """The label as written in the source line, or the expanded expression."""
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read().splitlines()[line - 1].strip()
    except (OSError, IndexError):
        return expr
    return text


if __name__ == "__main__":
    sys.exit(main())
