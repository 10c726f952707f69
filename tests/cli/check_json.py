#!/usr/bin/env python3
"""Runs ioctl-code (the command line given) and checks that every --json line parses and
agrees with the text line for the same code, that find's JSON lines parse too, and that
annotate's name its files in ASCII. Exits
non-zero on the first disagreement."""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

command = sys.argv[1:]
codes = ["2D1400", "0x22E01A", "36C00Fh", "370000", "3C0000", "80002000", "80002004", "FFFFFFFF", "0", "0x654001",
         "0009004F"]
stdin = "\n".join(codes + ["12.34"]) + "\n"
refused = f'line {len(codes) + 1}: "12.34"'.encode()


def run(*arguments):
    return subprocess.run(command + list(arguments), input=stdin.encode(), capture_output=True, check=False)


as_json, as_text = run("decode", "--json"), run("decode")
for result in (as_json, as_text):
    if result.returncode != 1 or refused not in result.stderr:
        sys.exit(f"expected exit status 1 and {refused} refused, got {result.returncode}: {result.stderr!r}")

objects = [json.loads(line) for line in as_json.stdout.decode("ascii").splitlines()]
texts = as_text.stdout.decode("ascii").splitlines()
if len(objects) != len(codes) or len(texts) != len(codes):
    sys.exit(f"expected {len(codes)} lines, got {len(objects)} JSON and {len(texts)} text")

for obj, text in zip(objects, texts):
    code, device, function, access, method, common, custom, names = text.split("\t")
    value = obj["value"]
    checks = [
        obj["code"] == code == f"0x{value:08X}",
        obj["device_type"] == value >> 16,
        obj["function"] == (value >> 2) & 0xFFF == int(function, 16),
        obj["access"] == (value >> 14) & 3,
        obj["method"] == value & 3,
        device == (f"{obj['device_name']} (0x{obj['device_type']:X})" if obj["device_name"] else f"0x{obj['device_type']:X}"),
        access == f"{obj['access_name']} ({obj['access']})",
        method == f"{obj['method_name']} ({obj['method']})",
        obj["common"] is (value >> 31 == 1) and common == f"common={int(obj['common'])}",
        obj["custom"] is ((value >> 13) & 1 == 1) and custom == f"custom={int(obj['custom'])}",
        names == "names=" + (",".join(obj["names"]) or "-") and obj["names"] == sorted(obj["names"]),
    ]
    if not all(checks):
        sys.exit(f"disagreement for {code}: {obj} vs {text!r}: {checks}")
found = subprocess.run(command + ["find", "--json", "*"], capture_output=True, check=True).stdout.decode("ascii")
known = [json.loads(line) for line in found.splitlines()]
if not known or any(not obj["names"] for obj in known) or [o["value"] for o in known] != sorted({o["value"] for o in known}):
    sys.exit("find --json '*' gives every known code once, in code order, each with its names")

# annotate --json names each input in ASCII whatever its name holds; json.loads then os.fsencode
# give the name's bytes back (a name that is no UTF-8 only where names are bytes, not on Windows).
inputs = ["ünï.txt", "😀.txt"] + ([] if command[-1].endswith(".exe") else [os.fsdecode(b"a\xffb.txt")])
with tempfile.TemporaryDirectory() as folder:
    for name in inputs:
        (Path(folder) / name).write_bytes(b"mov eax, 0x2D1400\n")
    annotated = subprocess.run(command + ["annotate", "--json", *inputs], cwd=folder, capture_output=True, check=False)
if annotated.returncode != 0 or not annotated.stdout.isascii():
    sys.exit(f"annotate --json of names outside ASCII: {annotated.returncode} {annotated.stdout!r} {annotated.stderr!r}")
files = [os.fsencode(json.loads(line)["file"]) for line in annotated.stdout.decode("ascii").splitlines()]
if files != [os.fsencode(name) for name in inputs]:
    sys.exit(f"annotate --json does not give the names back: {files}")
print(f"{len(objects)} JSON lines parse and agree with the text lines; so do the {len(known)} of find --json '*'")
