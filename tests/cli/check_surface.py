#!/usr/bin/env python3
"""Runs `ioctl-code surface` from outside on the fixtures the build makes: the names, links and
interface of the fixture that makes them by every route, in JSON and in text, alike for x86,
x64 and ARM64 builds; every key of the documented schema on every object; a program named is
said to be no driver, and counted in a directory; the same bytes with one thread as with many.
Usage: check_surface.py [EMULATOR...] IOCTL-CODE FIXTURES-FOLDER"""
import json
import sys
import tempfile
import shutil
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from command_check import CommandCheck  # noqa: E402

*command, fixtures = sys.argv[1:]
fixtures = Path(fixtures)
outside = CommandCheck(command, "surface")
surface = outside.run
expect = outside.expect

DRIVER_KEYS = ["file", "kind", "devices", "links", "interfaces", "codes", "opens", "sends"]
TEXT_KEYS = ["form", "text", "sites"]
DEVICE_KEYS = ["creator", "sites", "name", "type", "type_name", "characteristics", "secure_open", "exclusive",
               "security"]
SECURITY_KEYS = TEXT_KEYS + ["valid", "summary", "dacl"]
LINK_KEYS = ["creator", "sites", "link", "target", "opens", "opened_by"]
INTERFACE_KEYS = ["creator", "sites", "guid", "reference"]
SEND_KEYS = ["code", "mask", "names", "use", "major", "via", "method", "access", "how", "sites", "handled_by"]
CODE_KEYS = SEND_KEYS[:-1] + ["lengths", "lengths_complete", "pointers", "sent_by"]
LENGTH_KEYS = ["buffer", "rule", "length", "sites"]
POINTER_KEYS = ["buffer", "probed", "sites", "probes"]
OPEN_KEYS = ["creator", "sites", "path", "links_of"]






def check_keys(obj, keys, what):
    expect(list(obj) == keys, f"{what}: keys {list(obj)}, not {keys}")


def text_of(text):
    return (text["form"], text["text"])


# What the fixture makes reachable, whichever compiler and machine built it.
EXPECTED_DEVICES = sorted([
    (("constant", "\\Device\\SurfaceNames"), 0x22, 0x100, True, True),
    (("constant", "\\Device\\SurfaceSecond"), 0x8123, 0, False, False),
    (("pattern", "\\Device\\SurfaceUnit%u"), 0x22, 0, False, False),
    (("none", None), 0x22, 0, False, False),
    (("unknown", None), 0x22, 0, False, False),
], key=repr)
EXPECTED_LINKS = sorted([
    ("\\DosDevices\\SurfaceNames", ("constant", "\\Device\\SurfaceNames"), "\\\\.\\SurfaceNames"),
    ("\\??\\SurfaceSecond", ("constant", "\\Device\\SurfaceSecond"), "\\\\.\\SurfaceSecond"),
    ("\\GLOBAL??\\SurfaceUnit", ("pattern", "\\Device\\SurfaceUnit%u"), "\\\\.\\SurfaceUnit"),
])

for build in ("gcc-x86-O2", "clang-x64-Os", "clang-arm64-O2"):
    name = f"surface_names.{build}.sys"
    status, output, errors = surface("--json", name, cwd=fixtures)
    expect(status == 0 and errors == "", f"{name}: status {status}, {errors!r}")
    lines = output.splitlines()
    expect(len(lines) == 1, f"{name}: {len(lines)} JSON lines")
    driver = json.loads(lines[0])
    check_keys(driver, DRIVER_KEYS, name)
    expect(driver["file"] == name, f"{name}: file {driver['file']!r}")
    for device in driver["devices"]:
        check_keys(device, DEVICE_KEYS, f"{name} device")
        check_keys(device["name"], TEXT_KEYS, f"{name} device name")
        check_keys(device["security"], SECURITY_KEYS, f"{name} security")
        expect(all(site.startswith("0x") for site in device["sites"] + device["name"]["sites"]),
               f"{name}: a device's sites are not addresses")
    devices = sorted(((text_of(d["name"]), d["type"], d["characteristics"], d["secure_open"], d["exclusive"])
                      for d in driver["devices"]), key=repr)
    expect(devices == EXPECTED_DEVICES, f"{name}: devices {devices}")
    for link in driver["links"]:
        check_keys(link, LINK_KEYS, f"{name} link")
    links = sorted((l["link"]["text"], text_of(l["target"]), l["opens"]) for l in driver["links"])
    expect(links == EXPECTED_LINKS, f"{name}: links {links}")
    interfaces = [(i["guid"], i["reference"]["form"]) for i in driver["interfaces"]]
    for interface in driver["interfaces"]:
        check_keys(interface, INTERFACE_KEYS, f"{name} interface")
    expect(interfaces == [("{6D2A71C3-11F0-4B8E-9A41-0C7E52D3881F}", "none")], f"{name}: interfaces {interfaces}")
    for code in driver["codes"]:
        check_keys(code, CODE_KEYS, f"{name} code")
    codes = [(c["code"], c["method"], c["access"], c["major"]) for c in driver["codes"]]
    expect(codes == [("0x00222440", "METHOD_BUFFERED", "FILE_ANY_ACCESS", "device_control"),
                     ("0x0022A447", "METHOD_NEITHER", "FILE_WRITE_ACCESS", "device_control")],
           f"{name}: codes {codes}")

    # The text block says the same: a line a device, link, interface and code.
    status, text, errors = surface(name, cwd=fixtures)
    expect(status == 0, f"{name}: text status {status}")
    block = text.splitlines()
    expect(block[0] == name, f"{name}: the block starts {block[0]!r}")
    count = lambda word: sum(line.startswith("  " + word + " ") for line in block)
    expect(count("device") == 5 and count("link") == 3 and count("interface") == 1 and count("code") == 2,
           f"{name}: block {block}")
    expect("  link \\DosDevices\\SurfaceNames -> \\Device\\SurfaceNames, opened as \\\\.\\SurfaceNames"
           in "\n".join(block), f"{name}: the named link's line")
    expect(any("\\Device\\SurfaceUnit%u (formatted at run time)" in line for line in block),
           f"{name}: the formatted name is not marked")
    expect(any(line == "  METHOD_NEITHER: the handler gets the caller's own addresses, which it must probe"
               for line in block), f"{name}: METHOD_NEITHER's meaning")

# The buffer lengths each handled code's handler insists on, with the sites that show them; a code
# whose handler checks none says so.
EXPECTED_LENGTHS = {
    "0x00222500": [("input", "at_least", 16)],
    "0x0022250C": [("input", "at_least", 24)],
    "0x00222514": [],
    "0x00226504": [("output", "exactly", 8)],
    "0x00226512": [("output", "at_least", 32)],
    "0x00226518": [],
    "0x0022A509": [("input", "at_most", 4096)],
}
for build in ("gcc-x86-O2", "clang-arm64-Os"):
    name = f"surface_lengths.{build}.sys"
    status, output, errors = surface("--json", name, cwd=fixtures)
    codes = json.loads(output)["codes"]
    for code in codes:
        check_keys(code, CODE_KEYS, f"{name} code")
        expect(code["lengths_complete"] is True, f"{name}: {code['code']}'s lengths are not complete")
        for check in code["lengths"]:
            check_keys(check, LENGTH_KEYS, f"{name} length")
            expect(len(check["sites"]) >= 2 and all(site.startswith("0x") for site in check["sites"]),
                   f"{name}: a length's sites {check['sites']}")
    lengths = {c["code"]: [(l["buffer"], l["rule"], l["length"]) for l in c["lengths"]] for c in codes}
    expect(lengths == EXPECTED_LENGTHS, f"{name}: lengths {lengths}")
    status, text, errors = surface(name, cwd=fixtures)
    block = text.splitlines()
    minimum = block.index(next(line for line in block if line.startswith("  code 0x00222500")))
    expect(block[minimum + 1].startswith("    lengths: input at least 16 bytes (at 0x"), f"{name}: {block}")
    unchecked = block.index(next(line for line in block if line.startswith("  code 0x00222514")))
    expect(block[unchecked + 1] == "    lengths: checks none", f"{name}: {block}")

# A METHOD_NEITHER handler's use of the caller's addresses: probed first, or flagged; a
# buffered code has none, and its block no line for them.
EXPECTED_POINTERS = {
    "0x00222543": [("input", True)],
    "0x0022254B": [("output", True)],
    "0x00222550": [],
    "0x00226547": [("output", False)],
    "0x0022A54F": [("input", False)],
}
for build in ("clang-x86-O0", "gcc-x64-O2", "clang-arm64-Os"):
    name = f"surface_neither.{build}.sys"
    status, output, errors = surface("--json", name, cwd=fixtures)
    codes = json.loads(output)["codes"]
    for code in codes:
        for use in code["pointers"]:
            check_keys(use, POINTER_KEYS, f"{name} pointer")
            expect(bool(use["probes"]) == use["probed"], f"{name}: {code['code']}'s probes {use['probes']}")
    pointers = {c["code"]: [(p["buffer"], p["probed"]) for p in c["pointers"]] for c in codes}
    expect(pointers == EXPECTED_POINTERS, f"{name}: pointers {pointers}")
    status, text, errors = surface(name, cwd=fixtures)
    expect(sum("caller's addresses: " in line for line in text.splitlines()) == 4, f"{name}: {text}")
    expect(any(line.startswith("    caller's addresses: output used without a probe first, flagged (at 0x")
               for line in text.splitlines()), f"{name}: the unprobed output is not flagged in {text}")

# A device created by the secure creation linked into the driver, with the SDDL it is given.
for build in ("gcc-x86-O2", "clang-arm64-O0"):
    name = f"surface_secure.{build}.sys"
    status, text, errors = surface(name, cwd=fixtures)
    block = text.splitlines()
    secure = [i for i, line in enumerate(block) if "(IoCreateDeviceSecure at 0x" in line]
    expect(len(secure) == 1 and block[secure[0]].startswith("  device \\Device\\SurfaceSecure: type UNKNOWN (0x22)"),
           f"{name}: {block}")
    expect(block[secure[0] + 1] == "    who may open it: LocalSystem: all; Administrators: all "
           "(D:P(A;;GA;;;SY)(A;;GA;;;BA))", f"{name}: {block}")

# A framework driver's devices: named, typed, secured by SDDL told in words; a control device's
# SDDL from the loader's allocation.
name = "kmdf_surface.clang-x86-O2.sys"
status, text, errors = surface(name, cwd=fixtures)
expect(status == 4, f"{name}: status {status} (the framework's note)")
for line in ["  device (unnamed): type not set (the framework's default applies) (WdfDeviceCreate at ",
             "    who may open it: LocalSystem: all (D:P(A;;GA;;;SY))",
             "  device \\Device\\FrameworkSurface: type 0x8321, characteristics FILE_DEVICE_SECURE_OPEN (the name "
             "space below it is secured), exclusive (WdfDeviceCreate at ",
             "    who may open it: LocalSystem: all; Administrators: read, write, execute; Everyone: read "
             "(D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GR;;;WD))",
             "  link \\DosDevices\\FrameworkSurface -> \\Device\\FrameworkSurface, opened as "
             "\\\\.\\FrameworkSurface (WdfDeviceCreateSymbolicLink at "]:
    expect(any(got.startswith(line) for got in text.splitlines()), f"{name}: no line {line!r} in {text!r}")
status, output, errors = surface("--json", name, cwd=fixtures)
security = [device["security"] for device in json.loads(output)["devices"]]
expect([s["summary"] for s in security] == ["LocalSystem: all", "LocalSystem: all; Administrators: read, write, "
                                            "execute; Everyone: read"], f"{name}: security {security}")
expect(security[1]["dacl"][2] == {"type": "allow", "flags": "", "trustee": "WD", "trustee_name": "Everyone",
                                  "mask": "0x80000000", "rights": "read"}, f"{name}: dacl {security[1]['dacl']}")

# Who talks to whom: the program opens the driver's link and sends it two codes it handles and
# one it does not; in text and in JSON, whichever machines built the two.
for driver_build, program_build in (("gcc-x86-O2", "clang-arm64-O2"), ("clang-arm64-Os", "gcc-x64-Os")):
    driver, program = f"surface_names.{driver_build}.sys", f"program_opens_driver.{program_build}.exe"
    status, text, errors = surface(driver, program, cwd=fixtures)
    expect(status == 0, f"{driver} with {program}: status {status}, {errors!r}")
    lines = text.splitlines()
    for wanted in [f"; opened by {program}", f"; sent by {program}"]:
        expect(sum(line.endswith(wanted) for line in lines) == (1 if "opened" in wanted else 2),
               f"{driver} with {program}: lines ending {wanted!r}: {lines}")
    expect(f"  opens \\\\.\\SurfaceNames: a link of {driver} (CreateFileW at " in text, f"{program}: its open")
    expect(sum(line.startswith("  sends ") and line.endswith(f"; handled by {driver}") for line in lines) == 2 and
           any(line.startswith("  sends 0x00222448: ") and line.endswith("; no driver scanned handles it")
               for line in lines), f"{program}: its sends {lines}")
    status, output, errors = surface("--json", driver, program, cwd=fixtures)
    objects = [json.loads(line) for line in output.splitlines()]
    expect([o["kind"] for o in objects] == ["driver", "program"], f"kinds {[o['kind'] for o in objects]}")
    check_keys(objects[1], DRIVER_KEYS, program)
    for send in objects[1]["sends"]:
        check_keys(send, SEND_KEYS, f"{program} send")
    for opened in objects[1]["opens"]:
        check_keys(opened, OPEN_KEYS, f"{program} open")
    expect([c["sent_by"] for c in objects[0]["codes"]] == [[program], [program]], f"{driver}: sent_by")
    expect([l["opened_by"] for l in objects[0]["links"] if l["opens"] == "\\\\.\\SurfaceNames"] == [[program]],
           f"{driver}: opened_by")
    expect([(s["code"], s["handled_by"]) for s in objects[1]["sends"]] ==
           [("0x00222440", [driver]), ("0x00222448", []), ("0x0022A447", [driver])], f"{program}: sends")
    expect([(o["path"]["text"], o["links_of"]) for o in objects[1]["opens"]] == [("\\\\.\\SurfaceNames", [driver])],
           f"{program}: opens {objects[1]['opens']}")

# An image that neither is a driver nor opens or sends anything has no surface: named, it says
# so; in a directory, it is counted.
quiet = "decoy_program_no_sends.gcc-x64-O2.exe"
status, output, errors = surface(quiet, cwd=fixtures)
expect(status == 0 and output == "" and
       errors.strip().endswith(f'"{quiet}": neither a driver nor a program that opens a device or sends a control code'),
       f"a named image with no surface: {status} {output!r} {errors!r}")
with tempfile.TemporaryDirectory() as folder:
    for copied in (quiet, "surface_names.gcc-x64-O2.sys"):
        shutil.copy(fixtures / copied, Path(folder) / copied)
    status, output, errors = surface(folder)
    expect(status == 0 and output.count("\n  device ") == 5, f"a directory: {status} {output!r}")
    expect("1 image that is neither a driver nor a program that reaches one (--verbose names each)" in errors,
           f"a directory's count: {errors!r}")

# The same bytes whatever the threads.
one = surface("--json", ".", jobs=1, cwd=fixtures)
many = surface("--json", ".", jobs=8, cwd=fixtures)
expect(one == many, "the output differs between one thread and eight")
expect(one[1].count("\n") > 100, "too few drivers in the fixtures' folder")

outside.finish()
