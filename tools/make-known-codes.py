#!/usr/bin/env python3
"""Writes the table of known control codes, cli/known_codes/known_codes.inc: every macro of the mingw-w64
headers that expands through CTL_CODE, with the value the cross compiler gives it and the
header that defines it. Also the names the headers give a code's fields, in
cli/known_codes/field_aliases.inc: each object-like macro they pass to CTL_CODE as its device
type, method or access, every FILE_DEVICE_ constant, and each macro defined as just another of
these. And, in tests/known_codes, the
headers' FILE_DEVICE_ constants and the sources that check every entry against the headers at
compile time. Run it (make known-codes) when the mingw-w64 headers change.

The compiler decides everything: which macros a header defines (its own preprocessor
output), which of them expand through CTL_CODE and with which arguments (expanded with
CTL_CODE replaced by a marker that spells its arguments) and what each one's value is
(compiled). A quick look at the headers' text only chooses which headers are worth compiling.

Usage: make-known-codes.py [--check]   --check compares with the committed files instead,
                                       and fails if they differ."""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "cli" / "known_codes" / "known_codes.inc"
ALIASES = ROOT / "cli" / "known_codes" / "field_aliases.inc"
TESTS = ROOT / "tests" / "known_codes"
COMPILER = "x86_64-w64-mingw32-gcc-posix"

# What a header needs before it. A header is read after each that it compiles with, since
# each hides something: winioctl.h, which windows.h includes, holds copies of whole headers
# (ntddstor.h, ...) behind their include guards, which hide those headers' own definitions,
# while devioctl.h alone lacks device types that some headers use.
PRELUDES = {
    "DEVIOCTL": ["windef.h", "devioctl.h"],
    "USER": ["windows.h", "winioctl.h"],
    "NTDDK": ["ntddk.h"],
    "NTIFS": ["ntifs.h"],
    "WDM": ["wdm.h"],
    "NTDDK_DISK": ["ntddk.h", "ntdddisk.h"],
}
USER_PRELUDES = ["DEVIOCTL", "USER"]
KERNEL_PRELUDES = ["NTDDK", "NTIFS", "WDM"]
# Read after every other, for a header with codes that no other gives a value: ntddtape.h
# builds one from IOCTL_DISK_BASE, which only winioctl.h and ntdddisk.h define, yet it compiles
# after neither user-mode prelude (winnt.h declares its tape types) and winioctl.h not after
# the driver kit's (it needs the user-mode types).
BASE_PRELUDES = ["NTDDK_DISK"]
# Headers that compile only after one of their own (found by trial: each names a type the
# companion defines).
COMPANIONS = {
    "hidclass.h": "hidusage.h",
    "ddk/hidclass.h": "hidusage.h",
    "usbuser.h": "usb.h",
    "ddk/d4drvif.h": "ddk/d4iface.h",
}
# The passes over each header: version macros, the newest the headers know and the oldest a
# header compiles with, so that names behind version guards either way are seen (the driver
# kit compiles from Vista on), and once more the newest with DBG=1, the checked build that a few
# debug-only codes are defined for. Each is (name, _WIN32_WINNT, NTDDI_VERSION, DBG).
OLD_VERSIONS = [("NT4", 0x0400, 0x04000000, False), ("VISTA", 0x0600, 0x06000000, False)]
MARKER = "quelvant_ctl_code_marker"
# CTL_CODE's arguments that a field alias may stand for, by position.
ALIAS_FIELDS = {0: "DEVICE", 2: "METHOD", 3: "ACCESS"}
# Flags of a device object's Characteristics that share the device types' prefix
# (ddk/wdm.h): no device type, so no alias of one.
DEVICE_CHARACTERISTICS = {"FILE_DEVICE_IS_MOUNTED", "FILE_DEVICE_SECURE_OPEN"}
# The order of field_aliases.inc: FieldKind's in cli/known_codes/field_aliases.h.
FIELD_ORDER = ["DEVICE", "METHOD", "ACCESS"]


def run_compiler(arguments, source):
    result = subprocess.run([COMPILER, "-x", "c", "-w", *arguments, "-"], input=source, capture_output=True,
                            text=True, check=False)
    return result.returncode == 0, result.stdout, result.stderr


def include_folder():
    _, _, errors = run_compiler(["-E", "-v"], "")
    folders = re.findall(r"^ (\S+)$", errors.split("#include <...> search starts here:")[1], re.M)
    return Path(next(f for f in folders if os.path.isfile(os.path.join(f, "winioctl.h")))).resolve()


INCLUDE = include_folder()
# Each header's name by the file the compiler reports reading: the folder holds links.
HEADER_NAMES = {os.path.realpath(path): path.relative_to(INCLUDE).as_posix() for path in INCLUDE.rglob("*.h")}


def compiler_arguments(header, version):
    """The version macros, and the driver kit's folder: searched first for its own headers, as
    they expect, and last for the others, since five of its headers share a name with a
    user-mode one (usbscan.h, hidclass.h, ...) that <name.h> must then still find."""
    _, winnt, ntddi, debug = version
    search = "-isystem" if in_driver_kit(header) else "-idirafter"
    return [f"-D_WIN32_WINNT=0x{winnt:04X}", f"-DNTDDI_VERSION=0x{ntddi:08X}", *(["-DDBG=1"] if debug else []),
            search, str(INCLUDE / "ddk")]


def in_driver_kit(header):
    return header.startswith("ddk/")


def newest_version():
    _, macros, _ = run_compiler(["-E", "-dM"], "#include <sdkddkver.h>\n")
    values = [int(v, 16) for v in re.findall(r"^#define NTDDI_WIN\w* (0x[0-9A-Fa-f]{8})$", macros, re.M)]
    return ("NEWEST", 0x0A00, max(values), False)


NEWEST = newest_version()
DEBUG = ("DBG", NEWEST[1], NEWEST[2], True)
PASSES = [NEWEST, *OLD_VERSIONS, DEBUG]


def mingw_version():
    _, macros, _ = run_compiler(["-E", "-dM"], "#include <_mingw.h>\n")
    parts = [re.search(rf"^#define __MINGW64_VERSION_{p} (\d+)$", macros, re.M).group(1)
             for p in ("MAJOR", "MINOR", "BUGFIX")]
    package = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "mingw-w64-common"], capture_output=True,
                             text=True, check=False).stdout
    return ".".join(parts), f" (Debian mingw-w64-common {package})" if package else ""


def report(line):
    print(f"make-known-codes: {line}", file=sys.stderr)


DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)((?:\\\n|[^\n])*)", re.M)
DEBUG_GUARD = re.compile(r"^[ \t]*#[ \t]*(?:el)?if(?:n?def)?\b.*\bDBG\b", re.M)


def headers_worth_compiling():
    """Each header whose text defines a macro that mentions CTL_CODE, or a macro that does,
    and so on (a name defined through other names may sit in a header that never says
    CTL_CODE), with every name its text defines and whether its text tests DBG (only such a
    header is read in the checked build's pass)."""
    bodies = {}
    defines = {}
    checked = set()
    for path in sorted(INCLUDE.rglob("*.h")):
        header = path.relative_to(INCLUDE).as_posix()
        text = path.read_text(errors="replace")
        for match in DEFINE.finditer(text):
            bodies.setdefault(match.group(1), []).append((header, set(re.findall(r"\w+", match.group(2)))))
            defines.setdefault(header, set()).add(match.group(1))
        if DEBUG_GUARD.search(text):
            checked.add(header)
    through = {"CTL_CODE"}
    while more := {name for name, definitions in bodies.items()
                   if name not in through and any(words & through for _, words in definitions)}:
        through |= more
    worth = {header for name in through for header, _ in bodies.get(name, [])}
    return {header: (sorted(defines[header]), header in checked) for header in sorted(worth)}


def translation_unit(prelude, header, after=""):
    includes = PRELUDES[prelude] + ([COMPANIONS[header]] if header in COMPANIONS else []) + [header]
    return "".join(f"#include <{name}>\n" for name in includes) + after


def compiles(prelude, header, version):
    return run_compiler(["-fsyntax-only", *compiler_arguments(header, version)], translation_unit(prelude, header))[0]


def read_definitions(prelude, header, version, names):
    """Of the names the header's text defines, those whose #define the preprocessor met in
    the header itself and that take no arguments: the ones whose expansion reaches CTL_CODE
    (expanded once more with CTL_CODE made a marker that spells its arguments), and the
    FILE_DEVICE_ constants. Also the field aliases in view, {(field, name): headers}."""
    probe = f"#undef CTL_CODE\n#define CTL_CODE(d, f, m, a) {MARKER}(#d, #f, #m, #a)\n"
    probe += "".join(f"quelvant_name_{i} {name}\n" for i, name in enumerate(names))
    ok, text, errors = run_compiler(["-E", "-dD", *compiler_arguments(header, version)],
                                    translation_unit(prelude, header, probe))
    if not ok:
        raise SystemExit(f"make-known-codes: {header} does not preprocess: {errors}")
    here, macros, current = set(), {}, None
    own_file = str((INCLUDE / header).resolve())
    for line in text.splitlines():
        if line.startswith("# "):
            if marker := re.match(r'# \d+ "([^"]+)"', line):
                current = os.path.realpath(marker.group(1))
        elif line.startswith("#") and (definition := re.match(r"#(define|undef) (\w+)(\(?)(.*)", line)):
            kind, name, arguments, body = definition.groups()
            earlier = macros.pop(name, ([], ""))[0]
            if kind == "define" and not arguments and current in HEADER_NAMES:
                macros[name] = (earlier + [HEADER_NAMES[current]], body.strip())
            if kind == "define" and not arguments and current == own_file:
                here.add(name)
    expansions = dict(re.findall(r"^quelvant_name_(\d+) (.*)$", text, re.M))
    codes = [name for i, name in enumerate(names)
             if name in here and re.search(rf"\b{MARKER}\b", expansions.get(str(i), ""))]
    string = r'"((?:[^"\\]|\\.)*)"'
    call = rf"\b{MARKER}\s*\(\s*" + r"\s*,\s*".join([string] * 4) + r"\s*\)"
    arguments = [found for i, name in enumerate(names) for found in re.findall(call, expansions.get(str(i), ""))
                 if name in here]
    return codes, sorted(name for name in here if name.startswith("FILE_DEVICE_")), field_aliases(arguments, macros)


def field_aliases(arguments, macros):
    """{(field, name): headers} of the object-like macros of the headers that are a field's
    alias, each with every header that defines it (several define the same again): each of
    CTL_CODE's arguments that is one, as spelled where CTL_CODE is written (a wrapper's
    parameter arrives expanded, and is no name), every FILE_DEVICE_ constant, and each macro
    defined as no more than another alias of a field (METHOD_DIRECT_TO_HARDWARE, which no
    header passes to CTL_CODE, is METHOD_IN_DIRECT)."""
    aliases = {(field, spelled[position]) for spelled in arguments for position, field in ALIAS_FIELDS.items()
               if spelled[position] in macros}
    aliases |= {("DEVICE", name) for name in macros
                if name.startswith("FILE_DEVICE_") and name not in DEVICE_CHARACTERISTICS}
    others = {name: named.group(1) for name, (_, body) in macros.items()
              if (named := re.fullmatch(r"\(?\s*(\w+)\s*\)?", body))}
    while more := {(field, name) for name, other in others.items() for field in FIELD_ORDER
                   if (field, other) in aliases} - aliases:
        aliases |= more
    return {(field, name): macros[name][0] for field, name in aliases}


def values_of(prelude, header, version, names):
    """Each name's value as the compiler computes it, as a 64-bit number. A name whose
    expansion does not compile here (it uses a name this prelude does not define) is left out,
    and returned as unusable."""
    names = list(names)
    unusable = set()
    while True:
        unit = translation_unit(prelude, header)
        first_line = unit.count("\n") + 1
        program = "".join(f"const unsigned long long quelvant_value_{i} = (unsigned long long)({name});\n"
                          for i, name in enumerate(names))
        ok, assembly, errors = run_compiler(["-S", "-O0", "-o", "-", *compiler_arguments(header, version)], unit + program)
        if ok:
            # GCC writes a value of 0 as ".space 8".
            values = dict(re.findall(r"^quelvant_value_(\d+):\s*\n\s*(?:\.quad\s+(-?\d+)|\.space\s+8)", assembly, re.M))
            return {name: int(values[str(i)] or 0) % 2**64 for i, name in enumerate(names)}, unusable
        failing = {int(line) - first_line for line in re.findall(r"^<stdin>:(\d+):\d+: error", errors, re.M)}
        failing = {names[i] for i in failing if 0 <= i < len(names)}
        if not failing:
            raise SystemExit(f"make-known-codes: the values of {header} do not compile: {errors}")
        unusable |= failing
        names = [name for name in names if name not in failing]


def preludes_for(header):
    """Every user-mode prelude the header compiles after, and the first driver-kit one (ntifs.h
    and wdm.h are the same kernel world as ntddk.h); for ddk/ the driver kit's come first."""
    kernel = next((p for p in KERNEL_PRELUDES if compiles(p, header, NEWEST)), None)
    user = [p for p in USER_PRELUDES if compiles(p, header, NEWEST)]
    return ([kernel] if kernel else []) + user if in_driver_kit(header) else user + ([kernel] if kernel else [])


Context = collections.namedtuple("Context", "prelude version codes constants aliases unusable")


def read_header(header, found_in):
    """What one header defines in each place it compiles, in order of preference, a Context
    each: {name: value} of its codes and of its FILE_DEVICE_ constants, {(field, name): (value,
    headers)} of the field aliases in view there, and the names that expand through CTL_CODE
    but are no constant there. The base preludes come last, and only for codes still unread."""
    names, checked = found_in
    found = [context for prelude in preludes_for(header) for context in read_after(prelude, header, names, checked)]
    unread = set().union(*(context.unusable for context in found)) - set().union(*(context.codes for context in found))
    for prelude in BASE_PRELUDES if unread else []:
        if compiles(prelude, header, NEWEST):
            found += read_after(prelude, header, names, checked)
    return found


def read_after(prelude, header, names, checked):
    """The Contexts of one header after one prelude: the newest version macros, the oldest it
    compiles with, and for a header that tests DBG the checked build."""
    old = next((version for version in OLD_VERSIONS if compiles(prelude, header, version)), None)
    debug = [DEBUG] if checked and compiles(prelude, header, DEBUG) else []
    found = []
    for version in [NEWEST] + ([old] if old else []) + debug:
        codes, constants, used = read_definitions(prelude, header, version, names)
        values, unusable = values_of(prelude, header, version,
                                     dict.fromkeys(codes + constants + [name for _, name in used]))
        aliases = {key: (values[key[1]], headers) for key, headers in used.items() if key[1] in values}
        found.append(Context(prelude, version, {n: values[n] for n in codes if n in values},
                             {n: values[n] for n in constants if n in values}, aliases, unusable & set(codes)))
    return found


def preferred(header):
    """Where a name defined by several headers is said to come from: winioctl.h, then the
    other user-mode headers, then the driver kit's, each group in name order."""
    return in_driver_kit(header), header != "winioctl.h", header


def merge(readings, kind, label=str):
    """{key: (value, header, read, prelude, version)} of one kind (a Context's field: codes and
    constants by name, aliases by field and name): each at the header it is said to come
    from, first where that header itself is read, else where the preferred header that has it
    in view is. A key with two values is reported and left out."""
    seen = {}
    for read, contexts in readings.items():
        for context in contexts:
            for key, found in getattr(context, kind).items():
                value, headers = found if kind == "aliases" else (found, [read])
                places = seen.setdefault(key, {}).setdefault(value % 2**32, [])
                places += [(header, read, context.prelude, context.version) for header in headers]
    merged = {}
    for key, values in sorted(seen.items()):
        if len(values) > 1:
            where = "; ".join(f"0x{v:08X} in {', '.join(sorted({p[0] for p in places}))}"
                              for v, places in sorted(values.items()))
            report(f"{label(key)} has two values ({where}); left out")
            continue
        (value, places), = values.items()
        merged[key] = (value, *min(places, key=lambda place: (preferred(place[0]), place[1] != place[0],
                                                              preferred(place[1]))))
    return merged


def check_units(checks):
    """Packs the headers into units, each a test source that includes them after one prelude
    with one version macro and checks their entries (name, value, read, prelude, version),
    each where its header was read: in name order, a header joins the last unit of its kind
    while all its entries and theirs still check together (some headers define the same
    types, or pull in others whose copies hide their definitions), else it starts the next.
    Returns ({(header, prelude, version name): unit}, {unit: (prelude, version, headers)})."""
    by_place = {}
    for name, value, header, prelude, version in checks:
        by_place.setdefault((in_driver_kit(header), prelude, version[0], header), []).append((name, value))
    units, unit_of = {}, {}
    for (driver_kit, prelude, version_name, header), checks in sorted(by_place.items()):
        version = next(v for v in PASSES if v[0] == version_name)
        kind = ("DDK_" if driver_kit else "") + prelude + ("" if version is NEWEST else f"_{version_name}")
        numbers = [int(unit.rsplit("_", 1)[1]) for unit in units if unit.rsplit("_", 1)[0] == kind]
        last = f"{kind}_{max(numbers)}" if numbers else None
        if last is None or not checks_together(prelude, version, units[last][2] + [header], units[last][3] + checks):
            last = f"{kind}_{max(numbers, default=0) + 1}"
            units[last] = (prelude, version, [], [])
        units[last][2].append(header)
        units[last][3].extend(checks)
        unit_of[(header, prelude, version_name)] = last
    return unit_of, {unit: found[:3] for unit, found in units.items()}


def unit_includes(prelude, headers):
    includes = list(PRELUDES[prelude])
    for header in headers:
        includes += [h for h in (COMPANIONS.get(header), header) if h and h not in includes]
    return includes


def checks_together(prelude, version, headers, checks):
    source = "".join(f"#include <{header}>\n" for header in unit_includes(prelude, headers))
    source += "".join(f'_Static_assert((unsigned)({name}) == {value}u, "{name}");\n' for name, value in checks)
    return run_compiler(["-fsyntax-only", *compiler_arguments(headers[0], version)], source)[0]


def wrapped(words, prefix, width=98):
    lines, line = [], prefix
    for word in words:
        if len(line) + len(word) > width:
            lines.append(line.rstrip())
            line = prefix
        line += word + " "
    return lines + [line.rstrip()]


def first_lines(what):
    """The generated file's first comment: by what and from what, then what it holds."""
    lines = [f"// Generated by tools/make-known-codes.py (make known-codes) from the mingw-w64 {MINGW[0]}",
             f"// headers{MINGW[1]} as the cross compiler reads them; do not edit."]
    return lines + wrapped(what.split(), "// ")


def entry(kind, name, value, header, unit):
    return f'{kind}({name}, 0x{value:08X}, "{header}", {unit})'


def table_file(codes, unit_of):
    headers = sorted({header for _, header, *_ in codes.values()})
    lines = first_lines(f"The {len(codes)} names of {len(set(v for v, *_ in codes.values()))} control "
                        "codes, in code order, each with the header that defines it and the unit of "
                        f"tests/known_codes that checks it, from these {len(headers)} headers:")
    lines += wrapped(headers, "//   ")
    for name, (code, header, read, prelude, version) in sorted(codes.items(), key=lambda item: (item[1][0], item[0])):
        lines.append(entry("KNOWN_CODE", name, code, header, unit_of[(read, prelude, version[0])]))
    return "\n".join(lines) + "\n"


def device_types_file(device_types, unit_of):
    lines = first_lines("The FILE_DEVICE_ constants of the headers of the known codes, in name order, each "
                        "with the header that defines it and the unit of tests/known_codes that checks it.")
    for name, (value, header, read, prelude, version) in sorted(device_types.items()):
        lines.append(entry("HEADER_DEVICE_TYPE", name, value, header, unit_of[(read, prelude, version[0])]))
    return "\n".join(lines) + "\n"


def alias_order(item):
    (field, name), (value, *_) = item
    return FIELD_ORDER.index(field), value, name


def aliases_file(aliases, unit_of):
    counts = ", ".join(f"{sum(key[0] == field for key in aliases)} {field}" for field in FIELD_ORDER)
    lines = first_lines(f"The {len(aliases)} names the headers give a field of a control code ({counts}): "
                        "each object-like macro they pass to CTL_CODE as its device type, method or access, "
                        "every FILE_DEVICE_ constant, and each macro defined as just another of these, in "
                        "the order of their field as listed, then value, "
                        "then name, each with the header that defines it and the unit of tests/known_codes "
                        "that checks it.")
    for (field, name), (value, header, read, prelude, version) in sorted(aliases.items(), key=alias_order):
        lines.append(f'FIELD_ALIAS({field}, {name}, 0x{value:08X}, "{header}", {unit_of[(read, prelude, version[0])]})')
    return "\n".join(lines) + "\n"


def unit_file(unit, prelude, version, headers):
    """A test source that includes one unit's headers after their prelude, as the generator
    read them, and checks each entry of that unit against its header's macro."""
    lines = first_lines(f"The check of unit {unit}: its headers, included as the generator read them, "
                        f"with the driver kit's folder searched {'first' if unit.startswith('DDK_') else 'last'}, "
                        "and each of its entries checked against its header's own macro.")
    lines += [f"#define _WIN32_WINNT 0x{version[1]:04X}", f"#define NTDDI_VERSION 0x{version[2]:08X}"]
    lines += ["#define DBG 1"] if version[3] else []
    lines += [f"#include <{header}>" for header in unit_includes(prelude, headers)]
    lines += ["", '#include "header_checks.h"', '#include "check_units.h"', ""]
    lines += [f"#undef CHECKED_IN_{unit}", f"#define CHECKED_IN_{unit}(name, value, text) CHECK_HEADER_MACRO(name, value, text)"]
    lines += ["", '#include "header_device_types.inc"', '#include "known_codes.inc"', '#include "field_aliases.inc"']
    return "\n".join(lines) + "\n"


def units_file(units):
    lines = first_lines("Every unit of tests/known_codes, each checking nothing until its own source turns it on.")
    lines += [f"#define CHECKED_IN_{unit}(name, value, text)" for unit in sorted(units)]
    return "\n".join(lines) + "\n"


def read_headers():
    worth = headers_worth_compiling()
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        return dict(zip(worth, pool.map(read_header, worth, worth.values())))


def generated_files(readings):
    for header, contexts in readings.items():
        if not contexts:
            report(f"{header} compiles after none of the preludes; its names are not read")
    codes, device_types = merge(readings, "codes"), merge(readings, "constants")
    aliases = merge(readings, "aliases", label=lambda key: f"the {key[0]} alias {key[1]}")
    unusable = {name for contexts in readings.values() for context in contexts for name in context.unusable}
    for name in sorted(unusable - set(codes)):
        report(f"{name} expands through CTL_CODE but is a constant after no prelude; left out")
    widened = sorted({name for contexts in readings.values() for context in contexts
                      for name, value in context.codes.items() if value >> 32})
    if widened:
        report(f"{len(widened)} names set the Common bit in a signed int, which widens to 64 bits; "
               f"their code is the low 32 bits: {', '.join(widened)}")
    checks = [(name, value, *place) for found in (codes, device_types) for name, (value, _, *place) in found.items()]
    checks += [(name, value, *place) for (_, name), (value, _, *place) in aliases.items()]
    unit_of, units = check_units(checks)
    files = {TABLE: table_file(codes, unit_of), ALIASES: aliases_file(aliases, unit_of),
             TESTS / "header_device_types.inc": device_types_file(device_types, unit_of)}
    files[TESTS / "check_units.h"] = units_file(units)
    for unit, (prelude, version, headers) in units.items():
        files[TESTS / f"{unit.lower()}.c"] = unit_file(unit, prelude, version, headers)
    report(f"{len(codes)} names of {len(set(v for v, *_ in codes.values()))} codes, "
           f"{len(device_types)} FILE_DEVICE_ constants and {len(aliases)} field aliases, from {len(readings)} headers")
    return files


MINGW = mingw_version()


def main():
    files = generated_files(read_headers())
    stale = [path for path in sorted(TESTS.glob("*.c")) if path not in files]
    if sys.argv[1:] == ["--check"]:
        differing = [path for path, text in files.items() if not path.exists() or path.read_text() != text] + stale
        for path in differing:
            report(f"{path.relative_to(ROOT)} is not what the headers give; run make known-codes")
        if not differing:
            report("the committed files are what the headers give")
        sys.exit(1 if differing else 0)
    for path in stale:
        path.unlink()
    for path, text in files.items():
        path.write_text(text)
        print(f"make-known-codes: wrote {path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
