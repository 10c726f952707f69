#!/usr/bin/env python3
"""Runs ioctl-code from outside on arguments and inputs outside ASCII, with byte-order marks, in
UTF-16 and with Windows line endings, and compares its status and the bytes of its output and
messages with one expected table. Every preset runs it, so the native build and each Windows
build under Wine give the same result, status and message for every row, or one of them fails.
Usage: check_encodings.py [EMULATOR...] IOCTL-CODE"""
import subprocess
import sys

command = sys.argv[1:]
CODE_FORMS = "(hexadecimal digits as 2D1400, 0x2D1400 or 2D1400h, decimal as 0n2954240, or a known name)"
STORAGE = ("0x002D1400\tMASS_STORAGE (0x2D)\t0x500\tFILE_ANY_ACCESS (0)\tMETHOD_BUFFERED (0)\tcommon=0\tcustom=0"
           "\tnames=IOCTL_STORAGE_QUERY_PROPERTY\n")
SEVEN = "0x00000007\t0x0\t0x1\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=0\tcustom=0\tnames=-\n"


def utf16(text, little=True, mark=True):
    encoded = text.encode("utf-16-le" if little else "utf-16-be")
    return ((b"\xff\xfe" if little else b"\xfe\xff") if mark else b"") + encoded


# (arguments, standard input, status, standard output, standard error)
ROWS = [
    (["find", "IOCTL_DISK_GET_DRIVE_GEOMETRY日EX"], b"", 1, "",
     'ioctl-code: no known name matches "IOCTL_DISK_GET_DRIVE_GEOMETRY\\xE6\\x97\\xA5EX"\n'),
    (["decode", "é"], b"", 1, "", f'ioctl-code: argument 1: "\\xC3\\xA9" is not a control code {CODE_FORMS}\n'),
    (["decode", "2D1400", "٣"], b"", 1, STORAGE,
     f'ioctl-code: argument 2: "\\xD9\\xA3" is not a control code {CODE_FORMS}\n'),
    (["encode", "DISK", "0", "METHOD_BUFFERED", "FILE_ANY_ACCÈSS"], b"", 1, "",
     'ioctl-code: access "FILE_ANY_ACC\\xC3\\x88SS" is not an access name or a number (0 to 0x3)\n'),
    (["decode"], b"\xef\xbb\xbf2D1400\r\n7h\r\n", 0, STORAGE + SEVEN, ""),
    (["decode"], utf16("2D1400\r\n7h\r\n"), 0, STORAGE + SEVEN, ""),
    (["decode"], utf16("2D1400\n7h\n", little=False), 0, STORAGE + SEVEN, ""),
    (["decode"], utf16("2D1400\né\n"), 1, STORAGE, f'ioctl-code: line 2: "\\xC3\\xA9" is not a control code {CODE_FORMS}\n'),
    (["decode"], utf16("2D1400\n", mark=False), 1, "",
     "ioctl-code: standard input looks like UTF-16 (little-endian) without a byte-order mark: save it as UTF-8, "
     "or as UTF-16 with its mark\n"),
    (["decode"], " " * 250 + "2D1400\r\n", 0, STORAGE, ""),
    (["explain", "--json", "-"], "IOCTL_STORAGE_QUERY_PROPERTY\n", 0,
     '{"code":"0x002D1400","value":2954240,"device_type":45,"device_name":"MASS_STORAGE","function":1280,"access":0,'
     '"access_name":"FILE_ANY_ACCESS","method":0,"method_name":"METHOD_BUFFERED","common":false,"custom":false,'
     '"names":["IOCTL_STORAGE_QUERY_PROPERTY"],"headers":["winioctl.h"]}\n', ""),
]

failures = 0
for arguments, stdin, status, output, errors in ROWS:
    data = stdin if isinstance(stdin, bytes) else stdin.encode()
    result = subprocess.run(command + arguments, input=data, capture_output=True, timeout=60, check=False)
    got = (result.returncode, result.stdout, result.stderr)
    want = (status, output.encode(), errors.encode())
    if got != want:
        failures += 1
        print(f"check_encodings: {arguments} with {data[:40]!r}: got {got}, want {want}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"{len(ROWS)} rows of arguments and inputs outside ASCII, with marks and in UTF-16 give the expected bytes")
