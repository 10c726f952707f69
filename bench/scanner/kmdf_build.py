"""Builds framework (KMDF) drivers of Microsoft's driver samples with our cross compilers.

The samples are built with Visual Studio projects against the driver kit; this reads just
enough of each project (its sources, include folders, definitions, the framework version,
the trace functions) and builds against mingw-w64's kernel headers, the framework's public
headers from the Windows-Driver-Frameworks tree, and the declarations of kmdf_compat/ for
what neither has. The framework headers are copied into the work folder with the changes
GCC and clang need; the trace headers the kit's trace preprocessor would write are
generated there too. The kit's static stub that binds a driver to the framework is not
public: kmdf_compat/kmdf_stub.c is ours, with the same globals. Every symbol the objects
leave undefined is imported from an import library made with dlltool, so the image is a
faithful driver that need not run.
"""

import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ of the module beside it in the tree
import reactos_build  # noqa: E402

COMPAT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kmdf_compat")

# The samples of the corpus, as folders of the samples tree; no other is read.
SAMPLES = [
    "general/pcidrv/kmdf", "general/PLX9x5x", "hid/hidusbfx2", "hid/vhidmini2", "usb/usbsamp",
    "usb/ufxclientsample", "spb/SpbTestTool", "bluetooth/serialhcibus",
    "network/ndis/ndisprot_kmdf", "simbatt/func", "smartcrd/pscr", "thermal/simsensor",
    "pofx/WDF", "pos/drivers", "powerlimit", "TrEE/OSService",
]

# The drivers of the corpus: name, project file under the samples tree, and the projects of
# static libraries of the same sample it links.
CORPUS = [
    ("pcidrv", "general/pcidrv/kmdf/HW/PCIDRV.vcxproj", []),
    ("pci9x5x", "general/PLX9x5x/sys/Pci9x5x.vcxproj", []),
    ("hidusbfx2", "hid/hidusbfx2/sys/hidusbfx2.vcxproj", []),
    ("hidkmdf", "hid/hidusbfx2/hidkmdf/hidkmdf.vcxproj", []),
    ("vhidmini", "hid/vhidmini2/driver/kmdf/vhidmini.vcxproj", []),
    ("usbsamp", "usb/usbsamp/sys/driver/usbsamp.vcxproj", []),
    ("ufxclientsample", "usb/ufxclientsample/ufxclientsample.vcxproj", []),
    ("spbtesttool", "spb/SpbTestTool/sys/SpbTestTool.vcxproj", []),
    ("serialbuswdk", "bluetooth/serialhcibus/WDK/SerialBusWdk.vcxproj", []),
    ("simbatt", "simbatt/func/simbatt.vcxproj", []),
    ("pscr", "smartcrd/pscr/Pscr.vcxproj", []),
    ("simsensor", "thermal/simsensor/simsensor.vcxproj", []),
    ("wdfmulticomp", "pofx/WDF/Driver/MultiComp/driver/WdfMultiComp.vcxproj",
     ["pofx/WDF/Driver/MultiComp/lib/WdfPoFx.vcxproj"]),
    ("singlecomp", "pofx/WDF/Driver/SingleComp/SingleComponentFStateDriver.vcxproj", []),
    ("plclient", "powerlimit/plclient/plclient.vcxproj", []),
    ("plpolicy", "powerlimit/plpolicy/plpolicy.vcxproj", []),
    ("treeosservice", "TrEE/OSService/TrEEOSServiceSample.vcxproj", []),
]

# Samples of the corpus not built, and why.
NOT_BUILT = {
    "pos/drivers": "its two drivers are UMDF 2 user-mode DLLs, not kernel drivers",
    "network/ndis/ndisprot_kmdf": "mingw-w64's ndis.h is NDIS 5's (no NET_BUFFER_LIST, no NDIS 6 "
                                  "protocol interface, and it conflicts with ntddndis.h under "
                                  "NDIS60): its compatibility would be a new ndis.h",
}

# Which module exports a symbol the driver imports, by name prefix; the rest is ntoskrnl's.
MODULE_PREFIXES = [
    ("WDFLDR.SYS", ("WdfVersionBind", "WdfVersionUnbind", "WdfLdr")),
    ("HAL.dll", ("Hal", "READ_PORT_", "WRITE_PORT_", "KeStallExecutionProcessor",
                 "KfAcquireSpinLock", "KfReleaseSpinLock", "KfLowerIrql", "KfRaiseIrql",
                 "KeGetCurrentIrql", "KeRaiseIrqlToDpcLevel", "KeAcquireSpinLock",
                 "KeReleaseSpinLock", "KeQueryPerformanceCounter", "ExAcquireFastMutex",
                 "ExReleaseFastMutex", "ExTryToAcquireFastMutex",
                 "KeAcquireInStackQueuedSpinLock", "KeReleaseInStackQueuedSpinLock")),
    ("NDIS.SYS", ("Ndis",)),
    ("HIDCLASS.SYS", ("HidRegisterMinidriver",)),
    ("USBD.SYS", ("USBD_",)),
    ("SMCLIB.SYS", ("Smartcard",)),
    ("BATTC.SYS", ("Battery",)),
    ("ufx01000.sys", ("Ufx",)),
    ("WMILIB.SYS", ("WmiSystemControl", "WmiCompleteRequest", "WmiFireEvent")),
]

# A project's configuration: the samples build only x64 and ARM64 now; x86 takes x64's.
CONFIGURATION = "Release"
PLATFORM = {"x86": "x64", "x64": "x64", "arm64": "ARM64"}


def first_error(msg):
    lines = msg.strip().splitlines() or ["(no message)"]
    return next((l for l in lines if "error:" in l or "multiple definition" in l),
                next((l for l in lines if "error" in l), lines[0]))[:300]


def run(cmd, cwd=None):
    proc = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace")
    return proc.returncode, proc.stdout + proc.stderr


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="latin-1", errors="replace") as f:
        f.write(text)


def resolve(folder, relative):
    """A path as a project writes it (backslashes, any case) on this file system, or None."""
    path = folder
    for step in relative.replace("\\", "/").split("/"):
        if step in ("", "."):
            continue
        if step == "..":
            path = os.path.dirname(path)
            continue
        if os.path.exists(os.path.join(path, step)):
            path = os.path.join(path, step)
            continue
        try:
            match = [n for n in os.listdir(path) if n.lower() == step.lower()]
        except OSError:
            return None
        if not match:
            return None
        path = os.path.join(path, match[0])
    return os.path.normpath(path)


# Just enough of MSBuild to read a driver's project: the properties and item metadata of
# the configuration built, conditions of the form '$(Configuration)|$(Platform)'=='...'.
MSBUILD = "{http://schemas.microsoft.com/developer/msbuild/2003}"


def condition_holds(text, platform):
    if not text:
        return True
    text = text.replace("$(Configuration)", CONFIGURATION).replace("$(Platform)", platform)
    for left, op, right in re.findall(r"'([^']*)'\s*(==|!=)\s*'([^']*)'", text):
        if (left.lower() == right.lower()) != (op == "=="):
            return False
    return True


class Project:
    def __init__(self, path, platform):
        self.path, self.folder = path, os.path.dirname(path)
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            if "%s|%s" % (CONFIGURATION, platform) not in f.read():
                platform = "x64"  # a project without ARM64 builds its x64 configuration
        self.properties = {}
        self.compile = {}  # metadata of every ClCompile, as the item definitions give it
        self.sources = []  # (path, metadata of its own)
        root = ET.parse(path).getroot()
        for group in root:
            if not condition_holds(group.get("Condition"), platform):
                continue
            tag = group.tag[len(MSBUILD):]
            if tag == "PropertyGroup":
                for p in group:
                    if condition_holds(p.get("Condition"), platform):
                        self.properties[p.tag[len(MSBUILD):]] = (p.text or "").strip()
            elif tag == "ItemDefinitionGroup":
                for item in group:
                    if item.tag[len(MSBUILD):] == "ClCompile":
                        for m in item:
                            self.compile[m.tag[len(MSBUILD):]] = (m.text or "").strip()
            elif tag == "ItemGroup":
                for item in group:
                    if item.tag[len(MSBUILD):] != "ClCompile" or \
                            not condition_holds(item.get("Condition"), platform):
                        continue
                    meta = {m.tag[len(MSBUILD):]: (m.text or "").strip() for m in item
                            if condition_holds(m.get("Condition"), platform)}
                    for name in item.get("Include").split(";"):
                        if name.strip():
                            self.sources.append((name.strip(), meta))

    def listing(self, key, meta=None):
        """A semicolon list of the definitions and a source's own, with no macros."""
        words = (self.compile.get(key, "") + ";" + (meta or {}).get(key, "")).split(";")
        return [w.strip() for w in words if w.strip() and "%(" not in w and "$(" not in w]


class Driver:
    def __init__(self, name, folder, units, kmdf_minor):
        self.name, self.folder = name, folder
        # (source, include folders, definitions, trace functions or None, other flags)
        self.units = units
        self.kmdf_minor = kmdf_minor  # the framework version built for; None for WDM


# What GCC and clang take otherwise than Microsoft's compiler, rewritten in the copies of the
# samples' files to the same meaning: the preprocessor drops the comma before empty variadic
# arguments when it is written `, ##__VA_ARGS__`; a cast is no lvalue to take the address of.
REWRITES = [(re.compile(r",(\s*)__VA_ARGS__"), r",\1##__VA_ARGS__")]
# A goto past an initialized local (a constant here) is no C++ either.
SOURCE_FIXES = {
    "simbatt/func/miniclass.c": [("&((PVOID)(RegState))", "(PVOID *)&(RegState)")],
    "spb/SpbTestTool/sys/peripheral.cpp": [("const ULONG transfers = 2;",
                                           "enum { transfers = 2 };")],
}


def copy_samples(samples, gen):
    """The corpus's samples copied under gen/src with the rewrites above: the tree the
    drivers are built from, its files' lines where the originals have them."""
    out = os.path.join(gen, "src")
    for sample in SAMPLES:
        if sample in NOT_BUILT:
            continue
        base = os.path.join(samples, sample)
        for root, _, files in os.walk(base):
            for name in files:
                path = os.path.join(root, name)
                rel = os.path.relpath(path, samples)
                target = os.path.join(out, rel)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if not name.lower().endswith((".c", ".cpp", ".h", ".hpp")):
                    shutil.copyfile(path, target)
                    continue
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                for pattern, replacement in REWRITES:
                    text = pattern.sub(replacement, text)
                for old, new in SOURCE_FIXES.get(rel, []):
                    text = text.replace(old, new)
                write(target, text)
    return out


def find_drivers(samples, frameworks, arch):
    """The corpus's drivers with the settings of the configuration built for the machine,
    from a samples tree (the copy of copy_samples)."""
    drivers = []
    newest = kmdf_versions(frameworks)[-1]
    for name, project_file, libraries in CORPUS:
        path = os.path.join(samples, project_file)
        if not os.path.exists(path):
            continue
        units = []
        minor = None
        for index, file in enumerate([project_file] + libraries):
            project = Project(os.path.join(samples, file), PLATFORM[arch])
            props = project.properties
            if index == 0:
                minor = int(props.get("KMDF_VERSION_MINOR") or newest) \
                    if props.get("DriverType") == "KMDF" else None
            for source, meta in project.sources:
                full = resolve(project.folder, source)
                if full is None:
                    raise RuntimeError("%s: no source %s" % (file, source))
                includes = [resolve(project.folder, d) for d in
                            project.listing("AdditionalIncludeDirectories", meta)]
                defines = project.listing("PreprocessorDefinitions", meta)
                functions = None
                if (meta.get("WppEnabled") or project.compile.get("WppEnabled") or
                        props.get("WppEnabled")) == "true":
                    functions = (meta.get("WppTraceFunction") or
                                 project.compile.get("WppTraceFunction") or "")
                units.append((full, [project.folder] + [i for i in includes if i], defines,
                              functions, []))
        drivers.append(Driver(name, os.path.dirname(project_file), units, minor))
    return drivers


def kmdf_versions(frameworks):
    base = os.path.join(frameworks, "src/publicinc/wdf/kmdf")
    return sorted(int(v.split(".")[1]) for v in os.listdir(base) if re.match(r"1\.\d+$", v))


# The framework's headers use an enumeration before its definition, which Microsoft's
# compiler takes and GCC and clang do not; and include each other by names in another case.
HOISTED = [("wdfdevice.h", "wdfrequest.h", "_WDF_REQUEST_TYPE")]


# Where a driver's includes of kit headers by another case are looked for.
SYSTEM_HEADERS = [COMPAT, "/usr/share/mingw-w64/include/ddk", "/usr/share/mingw-w64/include"]


def generate_headers(frameworks, gen, drivers):
    """The framework's headers of each version the drivers use, fixed as above, under
    gen/wdf/1.MINOR; mingw-w64's kernel headers with what they need here under gen/ddk; per
    driver its trace and message headers and its headers by the names its sources use,
    under gen/drivers/DRIVER."""
    for minor in sorted({d.kmdf_minor for d in drivers if d.kmdf_minor}):
        source = os.path.join(frameworks, "src/publicinc/wdf/kmdf/1.%d" % minor)
        out = os.path.join(gen, "wdf/1.%d" % minor)
        texts = {}
        for name in os.listdir(source):
            with open(os.path.join(source, name), encoding="latin-1") as f:
                texts[name.lower()] = f.read()
        for user, owner, enum in HOISTED:
            m = re.search(r"typedef enum %s \{.*?\} [^;]*;\n" % enum, texts[owner], re.S)
            if m and user in texts:
                texts[owner] = texts[owner].replace(m.group(0), "")
                texts[user] = re.sub(r"(#define _\w+_H_\n)", lambda g: g.group(1) + m.group(0),
                                     texts[user], count=1)
        # GCC takes no storage class after extern "C" without braces; a variable's name is
        # the same in C and C++.
        texts["wdfobject.h"] = texts["wdfobject.h"].replace(
            "WDF_EXTERN_C                                                            \\\n"
            "__declspec(allocate( _section ))", "__declspec(allocate( _section ))")
        for name, text in texts.items():
            write(os.path.join(out, name), text)
            for other in re.findall(r'#include\s*"(\w+\.h)"', text):
                if other.lower() in texts and other != other.lower():
                    write(os.path.join(out, other), texts[other.lower()])
    ddk = "/usr/share/mingw-w64/include/ddk"
    for name in ("wdm.h", "ntddk.h"):
        with open(os.path.join(ddk, name), encoding="latin-1") as f:
            text = f.read()
        # mingw-w64's kernel headers stop short of ARM64; kmdf_compat's declarations fill in.
        text = text.replace("#else\n#error Unknown Architecture", "#elif defined(_M_ARM64)\n"
                            "#include <kmdf_arm64.h>\n#else\n#error Unknown Architecture")
        if name == "wdm.h":
            # Its bit-test functions again after mingw-w64's intrinsics of the same names,
            # which C takes and C++ (clang's) does not.
            text = re.sub(r"#if defined\(__GNUC__\)(\s*static __inline__ BOOLEAN\s*"
                          r"InterlockedBitTestAndSet\()", "#if defined(__GNUC__) && !defined("
                          r"__INTRINSIC_DEFINED_InterlockedBitTestAndSet)\1", text, count=1)
            # ARM64's interlocked functions are x64's intrinsics.
            text = re.sub(r"#if defined \(_M_AMD64\)(\s*#define InterlockedExchangeAddSizeT)",
                          r"#if defined(_M_AMD64) || defined(_M_ARM64)\1", text, count=1)
            # The connection resources of simple peripheral buses, in the resource descriptor.
            text = text.replace("    } Memory64;\n#endif\n  } u;", "    } Memory64;\n#endif\n"
                                "    struct {\n      UCHAR Class;\n      UCHAR Type;\n"
                                "      UCHAR Reserved1;\n      UCHAR Reserved2;\n"
                                "      ULONG IdLowPart;\n      ULONG IdHighPart;\n"
                                "    } Connection;\n  } u;", 1)
            # And what else they lack, once the kernel's types are declared.
            end = text.rindex("#endif")
            text = text[:end] + "#include <kmdf_wdm.h>\n" + text[end:]
        write(os.path.join(gen, "ddk", name), text)
    # Its string functions, which it leaves out without optimisation and otherwise makes
    # extern inline: the unit's own where used, as the kit's COMDATs the link keeps if used.
    with open(os.path.join(ddk, "ntstrsafe.h"), encoding="latin-1") as f:
        text = f.read()
    text = text.replace("defined(__CRT__NO_INLINE)", "0")
    text = re.sub(r'#define _STRSAFE_EXTERN_C extern( "C")?\n',
                  "#define _STRSAFE_EXTERN_C static\n", text)
    write(os.path.join(gen, "ddk", "ntstrsafe.h"), text)
    # mingw-w64 has two poclass.h; the kernel folder's is the older, without the battery
    # and thermal interfaces.
    shutil.copy("/usr/share/mingw-w64/include/poclass.h", os.path.join(gen, "ddk", "poclass.h"))
    for driver in drivers:
        own = os.path.join(gen, "drivers", driver.name)
        folders = sorted({i for unit in driver.units for i in unit[1]})
        headers = {}
        for folder in folders + SYSTEM_HEADERS:
            for name in os.listdir(folder):
                if name.lower().endswith((".h", ".hpp")):
                    headers.setdefault(name.lower(), os.path.join(folder, name))
        texts = []
        own_headers = {p for p in headers.values() if not p.startswith(tuple(SYSTEM_HEADERS))}
        for path in sorted(own_headers | {u[0] for u in driver.units}):
            with open(path, encoding="latin-1") as f:
                texts.append((path, f.read()))
        config = "\n".join(t for _, t in texts)
        # The message compiler's headers of the .mc and .man files, by every name the
        # sources include them.
        messages = {name[:-3].lower() + ".h": os.path.join(folder, name) for folder in folders
                    for name in os.listdir(folder) if name.lower().endswith(".mc")}
        manifests = {name[:-4].lower() + ".h": os.path.join(folder, name) for folder in folders
                     for name in os.listdir(folder) if name.lower().endswith(".man")}
        for path, text in texts:
            for name in re.findall(r'#\s*include\s*[<"]([\w.]+)[>"]', text):
                if name.lower() in manifests:
                    write(os.path.join(own, name), etw_header(manifests[name.lower()]))
                if name.lower() in messages:
                    write(os.path.join(own, name), mc_header(messages[name.lower()]))
        for path, text in texts:
            for name in re.findall(r'#\s*include\s*[<"]([\w.]+)[>"]', text):
                if name.lower().endswith(".tmh"):
                    unit = next((u for u in driver.units if os.path.basename(u[0]).lower()
                                 .startswith(name.lower()[:-4] + ".")), None)
                    functions = unit[3] if unit else driver.units[0][3]
                    write(os.path.join(own, name), trace_header(functions or "", config))
                elif name.lower() in headers and not any(
                        os.path.exists(os.path.join(f, name)) for f in folders) and \
                        os.path.basename(headers[name.lower()]) != name:
                    write(os.path.join(own, name), '#include "%s"\n' % headers[name.lower()])


# A message file's header as the message compiler writes it: its `;` lines, then a
# definition of each symbol (severity, customer bit, facility, id), whose keys may share a line.
def mc_header(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    names = {"Severity": {}, "Facility": {}}
    for kind in names:
        m = re.search(kind + r"Names\s*=\s*\(([^)]*)\)", text)
        for name, num in re.findall(r"(\w+)\s*=\s*(0x[0-9a-fA-F]+|\d+)", m.group(1) if m else ""):
            names[kind][name] = int(num, 0)
    typedef = re.search(r"MessageIdTypedef\s*=\s*(\w+)", text)
    cast = "(%s)" % typedef.group(1) if typedef else ""
    out = []
    message = {"Severity": 0, "Facility": 0, "MessageId": -1}
    in_text = in_names = False
    for line in text.splitlines():
        if in_text:
            in_text = line.strip() != "."
            continue
        if in_names:
            in_names = ")" not in line
            continue
        if line.startswith(";"):
            out.append(line[1:])
            continue
        if re.match(r"\s*(Severity|Facility|Language)Names\s*=", line):
            in_names = ")" not in line
            continue
        for key, value in re.findall(r"(\w+)\s*=\s*(\S*)", line):
            if key == "MessageId":
                message["MessageId"] = int(value, 0) if value else message["MessageId"] + 1
            elif key in ("Severity", "Facility"):
                message[key] = names[key].get(value, 0)
            elif key == "SymbolicName":
                code = (message["Severity"] << 30) | (message["Facility"] << 16) | \
                    message["MessageId"]
                out.append("#define %s (%s0x%08XL)" % (value, cast, code))
            elif key == "Language":
                in_text = True
    return "\n".join(out) + "\n"


# An event manifest's header as the message compiler writes it for a kernel provider: the
# provider's GUID, its registration, and for each event a descriptor and a write that
# checks the registration; the event's fields are not read.
ETW_LEVELS = {"win:LogAlways": 0, "win:Critical": 1, "win:Error": 2, "win:Warning": 3,
              "win:Informational": 4, "win:Verbose": 5}


def etw_header(path):
    root = ET.parse(path).getroot()
    out = ["#include <evntprov.h>"]
    for provider in root.iter("{http://schemas.microsoft.com/win/2004/08/events}provider"):
        name = re.sub(r"\W", "_", provider.get("name"))
        guid = [int(p, 16) for p in provider.get("guid").strip("{}").split("-")]
        tail = guid[3].to_bytes(2, "big") + guid[4].to_bytes(6, "big")
        handle = "KmdfEtwHandle_" + name
        out.append("EXTERN_C __declspec(selectany) const GUID %s = {0x%08X, 0x%04X, 0x%04X, "
                   "{%s}};" % (provider.get("symbol"), guid[0], guid[1], guid[2],
                               ", ".join("0x%02X" % b for b in tail)))
        out.append("EXTERN_C __declspec(selectany) REGHANDLE %s = 0;" % handle)
        out.append("#define EventRegister%s() EtwRegister(&%s, NULL, NULL, &%s)" % (
            name, provider.get("symbol"), handle))
        out.append("#define EventUnregister%s() EtwUnregister(%s)" % (name, handle))
        keywords = {k.get("name"): int(k.get("mask"), 16) for k in provider.iter(
            "{http://schemas.microsoft.com/win/2004/08/events}keyword")}
        for event in provider.iter("{http://schemas.microsoft.com/win/2004/08/events}event"):
            symbol = event.get("symbol")
            keyword = sum(keywords.get(k, 0) for k in (event.get("keywords") or "").split())
            out.append("EXTERN_C __declspec(selectany) const EVENT_DESCRIPTOR KmdfEtw_%s = "
                       "{%s, 0, 0, %d, 0, 0, 0x%XULL};" % (
                           symbol, event.get("value"), ETW_LEVELS.get(event.get("level"), 4),
                           keyword))
            out.append("#define EventWrite%s(Activity, ...) (%s ? EtwWrite(%s, &KmdfEtw_%s, "
                       "(Activity), 0, NULL) : STATUS_SUCCESS)" % (symbol, handle, handle, symbol))
    return "\n".join(out) + "\n"


# The trace preprocessor's functions: those the project names and those of the `begin_wpp
# config` blocks of its headers; each is a macro that checks the trace switch and logs the
# line, with the checks and jumps the driver's own _PRE and _POST macros add around it.
def trace_functions(option, config):
    signatures = [s for s in option.split(";") if s.strip()]
    for block in re.findall(r"begin_wpp config(.*?)end_wpp", config, re.S):
        signatures += re.findall(r"FUNC\s+(\w+\s*(?:\{[^}]*\})?\s*\(.*?\))\s*;", block)
    signatures.append("DoTraceMessage(FLAG,MSG,...)")
    functions = {}
    for signature in signatures:
        m = re.match(r"\s*(\w+)\s*(?:\{([^}]*)\})?\s*\((.*)\)\s*$", signature, re.S)
        if not m or m.group(1) in functions:
            continue
        keys = [kv.split("=") for kv in (m.group(2) or "").split(",") if "=" in kv]
        params, depth, word = [], 0, ""
        for c in m.group(3) + ",":
            depth += (c == "(") - (c == ")")
            if c == "," and depth == 0:
                params.append(word.strip())
                word = ""
            else:
                word += c
        functions[m.group(1)] = ([(k.strip(), v.strip()) for k, v in keys], params)
    return functions


def trace_header(option, config):
    lines = ["#include <kmdf_wpp.h>"]
    for name, (keys, params) in sorted(trace_functions(option, config).items()):
        args, named = [], []
        for n, p in enumerate(params):
            if p == "...":
                args.append("...")
            elif re.match(r"\w+$", p):
                args.append(p)
                named += [p] if p != "MSG" else []
            else:
                args.append("KmdfWppGroup%d" % n)
        stem = "_".join([k for k, _ in keys] + named)
        values = ", ".join([v for _, v in keys] + named)
        pre = post = ""
        if re.search(r"#define\s+WPP_%s_PRE\b" % stem, config):
            pre = "WPP_%s_PRE(%s) " % (stem, values)
        if re.search(r"#define\s+WPP_%s_POST\b" % stem, config):
            post = " WPP_%s_POST(%s)" % (stem, values)
        lines.append("#undef %s\n#define %s(%s) %sKMDF_WPP_TRACE()%s" % (
            name, name, ", ".join(args), pre, post))
    return "\n".join(lines) + "\n"


class Toolchain:
    def __init__(self, compiler, arch, level):
        self.compiler, self.arch, self.level = compiler, arch, level
        self.triple = {"x86": "i686", "x64": "x86_64", "arm64": "aarch64"}[arch] + "-w64-mingw32"
        self.name = "%s-%s-O%s" % (compiler, arch, level)
        self.gcclib = "/usr/lib/gcc/%s/12-posix" % self.triple
        if compiler == "gcc":
            self.cc = [self.triple + "-gcc"]
            self.cxx = [self.triple + "-g++"]
            self.nm = self.triple + "-nm"
            self.strip = self.triple + "-strip"
            self.dlltool = [self.triple + "-dlltool"]
            self.link_extra = []
        else:
            target = "--target=" + self.triple
            self.cc = ["clang", target]
            self.cxx = ["clang++", target]
            if arch == "arm64":
                # clang finds the x86 toolchains' headers itself; ARM64 has none of its own.
                self.cc += ["-isystem", "/usr/share/mingw-w64/include"]
                self.cxx += ["-isystem", "/usr/share/mingw-w64/include"]
            self.nm = "llvm-nm"
            self.strip = "llvm-strip"
            self.dlltool = ["llvm-dlltool", "-m",
                            {"x86": "i386", "x64": "i386:x86-64", "arm64": "arm64"}[arch]]
            self.link_extra = ["-fuse-ld=lld"]

    def compile_cmd(self, source, obj, includes, defines, flags):
        cpp = source.lower().endswith((".cpp", ".cxx"))
        cmd = list(self.cxx if cpp else self.cc)
        # Warnings are the samples' own; a call of an undeclared function is an error here,
        # as the kit's headers declare all they call and a guessed declaration would not.
        cmd += ["-c", "-O" + self.level, "-fms-extensions", "-fno-strict-aliasing",
                "-fno-common", "-fno-builtin", "-fno-stack-protector", "-ffunction-sections",
                "-fdata-sections"]
        if self.compiler == "gcc":
            cmd.append("-mlong-double-64")
        if self.arch == "x64":
            cmd.append("-mno-red-zone")
        if self.arch == "x86":
            # The kit builds x86 drivers with __stdcall the default (/Gz).
            cmd.append("-mrtd")
        if cpp:
            cmd += ["-fno-exceptions", "-fno-rtti", "-std=gnu++17",
                    "-fpermissive" if self.compiler == "gcc" else "-fms-compatibility-version=0"]
        else:
            # Microsoft's C __inline functions are emitted in every unit that has them, as
            # GNU89's are; the linker keeps one, and none of those not called.
            cmd += ["-std=gnu11", "-fgnu89-inline", "-Werror=implicit-function-declaration"]
            if self.compiler == "clang":
                cmd += ["-Wno-error=int-conversion", "-Wno-error=incompatible-pointer-types"]
        cmd += flags + ["-D" + d for d in defines] + ["-I" + i for i in includes]
        # PCIDRV.C is C, whatever GCC makes of its capital C.
        return cmd + ["-x", "c++" if cpp else "c", source, "-o", obj]

    def def_name(self, symbol):
        return reactos_build.def_name(symbol, self.arch == "x86")


def arch_defines(arch):
    return {"x86": ["_X86_=1", "i386=1", "STD_CALL"],
            "x64": ["_WIN64", "_AMD64_", "AMD64"],
            "arm64": ["_WIN64", "_ARM64_", "ARM64", "STD_CALL"]}[arch]


def unit_flags(gen, tool, driver, unit):
    """Include folders, definitions and flags of one unit, as the kit's build gives them."""
    source, includes, defines, functions, flags = unit
    system = [os.path.join(gen, "drivers", driver.name), COMPAT]
    if driver.kmdf_minor:
        system.append(os.path.join(gen, "wdf/1.%d" % driver.kmdf_minor))
    system += [os.path.join(gen, "ddk"), "/usr/share/mingw-w64/include/ddk"]
    kit = ["_WIN32_WINNT=0x0A00", "WINVER=0x0A00", "WINNT=1", "NTDDI_VERSION=0x0A00000B",
           "DEPRECATE_DDK_FUNCTIONS=1", "DBG=0", "_KERNEL_MODE"] + arch_defines(tool.arch)
    if driver.kmdf_minor:
        kit += ["KMDF_VERSION_MAJOR=1", "KMDF_VERSION_MINOR=%d" % driver.kmdf_minor]
    return ([os.path.dirname(source)] + includes + system, kit + defines,
            ["-include", os.path.join(COMPAT, "kmdf_first.h")] + flags)


def stub_unit(driver):
    """The framework's stub entry, as a unit of the driver."""
    return (os.path.join(COMPAT, "kmdf_stub.c"), [], [], None, [])


def build_driver(tool, driver, gen, out_dir):
    """Compiles and links one driver: (image path, None) or (None, the first error)."""
    os.makedirs(out_dir, exist_ok=True)
    objs = []
    units = driver.units + ([stub_unit(driver)] if driver.kmdf_minor else [])
    for i, unit in enumerate(units):
        obj = os.path.join(out_dir, "%03d-%s.o" % (i, os.path.basename(unit[0])))
        includes, defines, flags = unit_flags(gen, tool, driver, unit)
        code, msg = run(tool.compile_cmd(unit[0], obj, includes, defines, flags))
        if code:
            return None, "compile %s: %s" % (os.path.basename(unit[0]), first_error(msg))
        objs.append(obj)
    return link(tool, driver, objs, out_dir)


def module_of(name):
    bare = name.lstrip("_@")
    for module, prefixes in MODULE_PREFIXES:
        if bare.startswith(prefixes):
            return module
    return "ntoskrnl.exe"


def link(tool, driver, objs, out_dir):
    """Import libraries from what the objects leave undefined, then a native image."""
    libs, _, error = reactos_build.import_libraries(tool, driver, objs, out_dir, module_of)
    if error:
        return None, error
    entry = "FxDriverEntry" if driver.kmdf_minor else "DriverEntry"
    if tool.arch == "x86":
        entry = ("_%s@8" if tool.compiler == "gcc" else "%s@8") % entry
    image = os.path.join(out_dir, driver.name + ".sys")
    # Same file name, so the export directory names the module as the stripped one.
    symbols = os.path.join(out_dir, "symbols", driver.name + ".sys")
    os.makedirs(os.path.dirname(symbols), exist_ok=True)
    cmd = tool.cc + tool.link_extra + [
        "-nostdlib", "-shared", "-o", symbols, "-Wl,--subsystem,native",
        "-Wl,--image-base,0x140000000" if tool.arch != "x86" else "-Wl,--image-base,0x10000",
        "-Wl,--exclude-all-symbols", "-Wl,--entry," + entry,
        # Microsoft's compiler makes a C __inline function a COMDAT the linker keeps one copy
        # of, and the kit's release link drops what nothing refers to (/OPT:REF).
        "-Wl,--allow-multiple-definition", "-Wl,--gc-sections"]
    if tool.compiler == "gcc":
        cmd += ["-Wl,--no-insert-timestamp"]
    cmd += objs + libs
    if tool.arch != "arm64":
        cmd += ["-L" + tool.gcclib, "-lgcc"]
    return reactos_build.link_and_strip(cmd, tool, image, symbols)
