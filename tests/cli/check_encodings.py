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
STORAGE_JSON = ('{"code":"0x002D1400","value":2954240,"device_type":45,"device_name":"MASS_STORAGE","function":1280,'
                '"access":0,"access_name":"FILE_ANY_ACCESS","method":0,"method_name":"METHOD_BUFFERED","common":false,'
                '"custom":false,"names":["IOCTL_STORAGE_QUERY_PROPERTY"],"headers":["winioctl.h"]')
MARK = "\t; ioctl-code: IOCTL_STORAGE_QUERY_PROPERTY"
UNMARKED = ("ioctl-code: standard input looks like UTF-16 (little-endian) without a byte-order mark: save it as UTF-8, "
            "or as UTF-16 with its mark\n")
SEVEN = "0x00000007\t0x0\t0x1\tFILE_ANY_ACCESS (0)\tMETHOD_NEITHER (3)\tcommon=0\tcustom=0\tnames=-\n"


def utf16(text, little=True, mark=True):
    encoded = text.encode("utf-16-le" if little else "utf-16-be")
    return ((b"\xff\xfe" if little else b"\xfe\xff") if mark else b"") + encoded


# (arguments, standard input, status, standard output (text in UTF-8, or bytes), standard error)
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
    (["decode"], utf16("2D1400\n", mark=False), 1, "", UNMARKED),
    # decode takes a lone surrogate and an odd last byte as U+FFFD, where annotate below keeps them.
    (["decode"], utf16("2D1400\n7") + b"\x00\xd8\n\x007\x00A", 1, STORAGE,
     f'ioctl-code: line 2: "7\\xEF\\xBF\\xBD" is not a control code {CODE_FORMS}\n'
     f'ioctl-code: line 3: "7\\xEF\\xBF\\xBD" is not a control code {CODE_FORMS}\n'),
    (["decode"], b"zz\r\n", 1, "", f'ioctl-code: line 1: "zz" is not a control code {CODE_FORMS}\n'),
    (["explain", "-"], utf16("zz\r\n", little=False), 1, "", f'ioctl-code: line 1: "zz" is not a control code {CODE_FORMS}\n'),
    # annotate reads codes as decode does, and copies UTF-16 as UTF-16 with its marks in it, a lone surrogate and
    # an odd last byte included.
    (["annotate"], utf16("cmp eax, 2D1400h\r\n\u00e9\r\n"), 0, utf16(f"cmp eax, 2D1400h{MARK}\r\n\u00e9\r\n"), ""),
    (["annotate"], utf16("\U0001F600 0x2d1400\n", little=False), 0, utf16(f"\U0001F600 0x2d1400{MARK}\n", little=False), ""),
    (["annotate"], utf16("0x2d1400") + b"\x00\xd8 \x00A", 0, utf16("0x2d1400") + b"\x00\xd8 \x00A", ""),
    (["annotate"], utf16("0x2d1400 ") + b"\x00\xd8A", 0, utf16("0x2d1400 ") + b"\x00\xd8" + utf16(MARK, mark=False) + b"A",
     ""),
    (["annotate"], b"\xef\xbb\xbf0x2d1400\r\n", 0, b"\xef\xbb\xbf0x2d1400" + MARK.encode() + b"\r\n", ""),
    (["annotate", "--list"], utf16("0x2d1400\r\n2D1400h\r\n", little=False), 0,
     STORAGE[:-1] + "\tcount=2\tfirst_line=1\n", ""),
    (["annotate", "--json"], utf16("x\n0x2d1400\n"), 0, STORAGE_JSON + ',"line":2}\n', ""),
    (["annotate", "--list", "--json"], b"\xef\xbb\xbf0x2d1400\n", 0, STORAGE_JSON + ',"count":1,"first_line":1}\n',
     ""),
    (["annotate"], utf16("0x2d1400\n", mark=False), 1, "", UNMARKED),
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
    want = (status, output if isinstance(output, bytes) else output.encode(), errors.encode())
    if got != want:
        failures += 1
        print(f"check_encodings: {arguments} with {data[:40]!r}: got {got}, want {want}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"{len(ROWS)} rows of arguments and inputs outside ASCII, with marks and in UTF-16 give the expected bytes")
