#!/usr/bin/env python3
"""Writes dist/quelvant-VERSION-windows.zip from the win32 and win64 builds (make dist): the
32-bit program, ioctl-code for 32 and 64 bits, the README, the licence and SHA256SUMS of
them all. The zip is the same bytes on every run from the same files: entries in name
order, one fixed time, one fixed mode. VERSION is the CMake project's."""
import hashlib
import re
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
FIXED_TIME = (1980, 1, 1, 0, 0, 0)  # the earliest a zip can hold


def project_version():
    cache = (BUILD / "win32" / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.M).group(1)


def main():
    version = project_version()
    files = {
        "quelvant.exe": BUILD / "win32" / "dialog" / "quelvant.exe",
        "ioctl-code-x86.exe": BUILD / "win32" / "cli" / "ioctl-code.exe",
        "ioctl-code-x64.exe": BUILD / "win64" / "cli" / "ioctl-code.exe",
        "README.md": ROOT / "README.md",
        "LICENSE": ROOT / "LICENSE",
    }
    contents = {name: path.read_bytes() for name, path in files.items()}
    contents["SHA256SUMS"] = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                                     for name, data in sorted(contents.items())).encode()
    folder = f"quelvant-{version}"
    target = ROOT / "dist" / f"{folder}-windows.zip"
    target.parent.mkdir(exist_ok=True)
    with zipfile.ZipFile(target, "w") as archive:
        for name, data in sorted(contents.items()):
            entry = zipfile.ZipInfo(f"{folder}/{name}", FIXED_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the mode below is read
            entry.external_attr = 0o100644 << 16  # a plain file, readable by all
            archive.writestr(entry, data, compresslevel=9)
    digest = hashlib.sha256(target.read_bytes()).hexdigest()
    print(f"make-dist: {target.relative_to(ROOT)} {digest}")


if __name__ == "__main__":
    sys.exit(main())
