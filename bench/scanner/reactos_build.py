"""Builds ReactOS's WDM drivers with the mingw-w64 cross compilers, outside ReactOS's tree.

ReactOS's own build needs its host tools; this reads just enough of its CMake files (source
lists, include folders, definitions, the static libraries a driver links) and generates the
headers its host tools would (the driver-kit headers from the xdk templates, the message
headers from the .mc files). Every symbol the objects leave undefined is imported from an
import library made with dlltool, so the image is a faithful driver that need not run.
"""

import os
import re
import subprocess

# The drivers of the corpus, as folders under drivers/ of a ReactOS tree.
CORPUS = [
    "multimedia/audio", "wdm/audio", "storage/class/cdrom", "storage/class/classpnp",
    "storage/port", "bus/acpi", "bus/isapnp", "bus/pci", "bus/pcix", "bus/pcmcia",
    "usb/usbstor", "usb/usbport", "usb/usbccgp", "sac/driver", "parallel/parport",
    "network/tcpip", "network/ndisuio", "network/lan", "ksfilter/swenum", "hid/hidclass",
    "filters/fltmgr", "bluetooth/fbtusb", "battery/compbatt", "acpi/cmbatt", "base/condrv",
]

# Folders without a CMake file of their own (ReactOS no longer builds them): every C file
# but the user-mode tests.
GLOB_DRIVERS = {
    "multimedia/audio/mpu401_nt4": "mpu401",
    "multimedia/audio/sndblst_sys": "sndblst",
    "multimedia/audio/sound": "sb16",
    "network/lan": "lan",
}

# tcpip's own precompiled header is include/precomp.h; lwIP's of the same name would be
# found first by its include order.
INCLUDES_FIRST = {"tcpip": ["network/tcpip/include"]}

# Modules of the corpus's folders that are not drivers (a control-panel applet).
NOT_DRIVERS = {"cmicpl"}

# Which module exports a symbol the driver imports, by name prefix; the rest is ntoskrnl's.
MODULE_PREFIXES = [
    ("hal.dll", ("Hal", "READ_PORT_", "WRITE_PORT_", "READ_REGISTER_", "WRITE_REGISTER_",
                 "KeStallExecutionProcessor", "KfAcquireSpinLock", "KfReleaseSpinLock",
                 "KfLowerIrql", "KfRaiseIrql", "KeGetCurrentIrql", "KeRaiseIrqlToDpcLevel",
                 "KeAcquireSpinLock", "KeReleaseSpinLock", "KeQueryPerformanceCounter",
                 "ExAcquireFastMutex", "ExReleaseFastMutex", "ExTryToAcquireFastMutex",
                 "KeAcquireInStackQueuedSpinLock", "KeReleaseInStackQueuedSpinLock",
                 "KeAcquireQueuedSpinLock", "KeReleaseQueuedSpinLock")),
    ("ks.sys", ("Ks", "_Ks")),
    ("portcls.sys", ("Pc",)),
    ("drmk.sys", ("Drm",)),
    ("usbd.sys", ("USBD_",)),
    ("classpnp.sys", ("Class",)),
    ("scsiport.sys", ("ScsiPort",)),
    ("storport.sys", ("StorPort",)),
    ("hidparse.sys", ("HidP_", "HidP")),
    ("ndis.sys", ("Ndis",)),
    ("battc.sys", ("Battery",)),
    ("wmilib.sys", ("WmiSystemControl", "WmiCompleteRequest", "WmiFireEvent")),
    ("wdfldr.sys", ("WdfVersionBind", "WdfVersionUnbind")),
]


def first_error(msg):
    lines = msg.strip().splitlines() or ["(no message)"]
    return next((l for l in lines if "error" in l or "multiple definition" in l), lines[0])[:300]


def run(cmd, cwd=None):
    proc = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace")
    return proc.returncode, proc.stdout + proc.stderr


# The driver-kit headers ReactOS generates with its host tool hpp: $define, $if/$endif
# blocks over defined names, $include of another template, $NAME substitution.
def hpp(template, xdk):
    defines = {}
    out = []

    def value(expr):
        depth = 0
        for i, c in enumerate(expr):
            depth += (c == "(") - (c == ")")
            if depth == 0 and c == ")":
                expr = expr[: i + 1]
                break
        expr = expr.replace("&&", " and ").replace("||", " or ")
        expr = re.sub(r"!(?!=)", " not ", expr)
        expr = re.sub(r"\b[A-Za-z_]\w*\b",
                      lambda m: m.group(0) if m.group(0) in ("and", "or", "not")
                      else str(int(m.group(0) in defines)), expr)
        return bool(eval(expr, {"__builtins__": {}}))

    def parse(path):
        level = copy = 0
        with open(path, encoding="latin-1") as f:
            for line in f.read().splitlines():
                if line.startswith("$endif"):
                    copy -= copy == level
                    level -= 1
                elif line.startswith("$if"):
                    level += 1
                    if copy == level - 1 and value(line[3:].strip()):
                        copy = level
                elif copy < level or line.startswith("$$"):
                    continue
                elif line.startswith("$define"):
                    m = re.match(r"\$define\s*\(\s*(\w+)\s*(?:=\s*(\w*))?\s*\)", line)
                    defines[m.group(1)] = m.group(2) or ""
                elif line.startswith("$include"):
                    name = re.match(r"\$include\s*\(([^)]*)\)", line).group(1).strip()
                    parse(os.path.join(xdk, name))
                else:
                    out.append(re.sub(r"\$(\w+)", lambda m: defines.get(m.group(1), m.group(0)),
                                      line))

    parse(template)
    return "\n".join(out) + "\n"


# A message file's symbols as mc writes them: severity, customer bit, facility, id.
def mc_header(path):
    names = {"Severity": {}, "Facility": {}}
    lines = []
    sev = fac = 0
    msgid = -1
    text = open(path, encoding="utf-8", errors="replace").read()
    for kind in ("Severity", "Facility"):
        m = re.search(kind + r"Names\s*=\s*\(([^)]*)\)", text)
        for name, num in re.findall(r"(\w+)\s*=\s*(0x[0-9a-fA-F]+|\d+)", m.group(1) if m else ""):
            names[kind][name] = int(num, 0)
    typedef = re.search(r"MessageIdTypedef\s*=\s*(\w+)", text)
    cast = "(%s)" % typedef.group(1) if typedef else ""
    in_text = False
    for line in text.splitlines():
        if in_text:
            in_text = line.strip() != "."
            continue
        m = re.match(r"\s*(\w+)\s*=\s*(\S*)", line)
        if not m:
            continue
        key, val = m.group(1), m.group(2)
        if key == "MessageId":
            msgid = int(val, 0) if val else msgid + 1
        elif key == "Severity":
            sev = names["Severity"].get(val, 0)
        elif key == "Facility":
            fac = names["Facility"].get(val, 0)
        elif key == "SymbolicName":
            code = (sev << 30) | (fac << 16) | msgid
            lines.append("#define %s (%s0x%08XL)" % (val, cast, code))
        elif key == "Language":
            in_text = True
    guard = "_%s_GENERATED_H" % os.path.basename(path).upper().replace(".", "_")
    return "#ifndef %s\n#define %s\n%s\n#endif\n" % (guard, guard, "\n".join(lines))


def generate_headers(tree, gen):
    xdk = os.path.join(tree, "sdk/include/xdk")
    for template, out in (("wdm", "ddk/wdm.h"), ("ntddk", "ddk/ntddk.h"),
                          ("ntifs", "ddk/ntifs.h"), ("devioctl", "psdk/devioctl.h"),
                          ("ntdef", "psdk/ntdef.h"), ("winnt", "psdk/winnt.h")):
        write(os.path.join(gen, out), hpp(os.path.join(xdk, template + ".template.h"), xdk))
    mc = os.path.join(tree, "sdk/include/reactos/mc")
    for name in os.listdir(mc):
        if name.endswith(".mc"):
            write(os.path.join(gen, "reactos/mc", name[:-3] + ".h"),
                  mc_header(os.path.join(mc, name)))
    write(os.path.join(gen, "reactos/buildno.h"),
          '#define KERNEL_VERSION_BUILD 20250816\n#define KERNEL_VERSION_BUILD_STR "20250816"\n'
          '#define KERNEL_VERSION_BUILD_RC "20250816"\n#define KERNEL_VERSION_BUILD_HEX 0x0\n'
          '#define KERNEL_VERSION_COMMIT_HASH ""\n#define KERNEL_VERSION_RC "0.4.16-dev"\n'
          '#define KERNEL_VERSION_STR "0.4.16-dev"\n')
    write(os.path.join(gen, "reactos/version.h"),
          '#define KERNEL_VERSION_MAJOR 0\n#define KERNEL_VERSION_MINOR 4\n'
          '#define KERNEL_VERSION_PATCH_LEVEL 16\n#define COPYRIGHT_YEAR "2025"\n'
          '#define KERNEL_VERSION_BUILD_TYPE "dev"\n')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="latin-1", errors="replace") as f:
        f.write(text)


# Just enough of CMake to read a driver's folder: variables from set/list(APPEND), if/else
# on the architecture and on MSVC, include(), add_subdirectory(), and per directory the
# include folders and definitions its targets inherit.
class Target:
    def __init__(self, name, kind, sources, scope, folder):
        self.name, self.kind, self.folder = name, kind, folder
        self.sources = sources
        self.includes = list(scope["includes"])
        self.defines = list(scope["defines"])
        self.removed = list(scope["removed"])
        self.links = []
        self.forced = {}
        self.export_list = None  # the file spec2def reads, for a driver that exports


def cmake_words(text):
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)", text):
        yield m.group(1).lower(), re.findall(r'"[^"]*"|[^\s]+', m.group(2))


def condition(args, arch):
    words = [a.strip('"') for a in args]
    negate = bool(words) and words[0] == "NOT"
    words = words[1:] if negate else words
    if len(words) == 3 and words[1] == "STREQUAL" and words[0] in ("ARCH", "${ARCH}"):
        result = words[2] == arch
    elif len(words) == 1 and words[0] == "ISAPNP_ENABLE":
        result = True
    else:
        result = False
    return result != negate


def read_cmake(path, arch, variables, scope, targets):
    folder = os.path.dirname(path)
    stack = []
    active = True

    def expand(words):
        out = []
        for w in words:
            w = w.strip('"')
            w = re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), ""), w)
            out.extend(w.split(";") if ";" in w else [w])
        return [w for w in out if w]

    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    variables["CMAKE_CURRENT_SOURCE_DIR"] = folder
    for cmd, args in cmake_words(text):
        if cmd == "if":
            stack.append((active, condition(args, arch)))
            active = active and stack[-1][1]
            continue
        if cmd in ("elseif", "else"):
            outer, taken = stack[-1]
            now = not taken and (cmd == "else" or condition(args, arch))
            stack[-1] = (outer, taken or now)
            active = outer and now
            continue
        if cmd == "endif":
            active = stack.pop()[0]
            continue
        if not active:
            continue
        words = expand(args)
        if cmd == "set" and words:
            variables[words[0]] = ";".join(words[1:])
        elif cmd == "list" and len(words) > 1 and words[0] == "APPEND":
            old = variables.get(words[1], "")
            variables[words[1]] = ";".join(([old] if old else []) + words[2:])
        elif cmd == "include_directories":
            scope["includes"] += [absolute(folder, w) for w in words if w not in ("BEFORE", "AFTER", "SYSTEM")]
        elif cmd == "add_definitions":
            scope["defines"] += [w[2:] for w in words if w.startswith(("-D", "/D"))]
        elif cmd == "remove_definitions":
            scope["removed"] += [w[2:] for w in words if w.startswith("-D")]
        elif cmd == "include" and words and words[0].endswith(".cmake") and \
                os.path.exists(words[0]):
            read_cmake(words[0], arch, variables, scope, targets)
            variables["CMAKE_CURRENT_SOURCE_DIR"] = folder
        elif cmd == "add_subdirectory" and words:
            sub = absolute(folder, words[0])
            if os.path.exists(os.path.join(sub, "CMakeLists.txt")):
                child = {k: list(v) for k, v in scope.items()}
                read_cmake(os.path.join(sub, "CMakeLists.txt"), arch, dict(variables), child, targets)
                variables["CMAKE_CURRENT_SOURCE_DIR"] = folder
        elif cmd == "add_library" and len(words) > 1:
            kind = words[1] if words[1] in ("MODULE", "OBJECT", "STATIC", "SHARED") else "STATIC"
            sources = [absolute(folder, w) for w in words[1:]
                       if w.endswith((".c", ".cpp", ".cxx"))]
            targets[words[0]] = Target(words[0], kind, sources, scope, folder)
            if any(w.endswith(".def") for w in words):
                targets[words[0]].export_list = variables.get("EXPORT_LIST")
        elif cmd == "spec2def" and len(words) > 1:
            variables["EXPORT_LIST"] = absolute(folder, words[1])
        elif cmd in ("target_include_directories", "target_compile_definitions",
                     "target_link_libraries") and words and words[0] in targets:
            target = targets[words[0]]
            rest = [w for w in words[1:] if w not in ("BEFORE", "PRIVATE", "PUBLIC", "INTERFACE")]
            if cmd == "target_include_directories":
                target.includes = [absolute(folder, w) for w in rest] + target.includes
            elif cmd == "target_compile_definitions":
                target.defines += [w[2:] if w.startswith("-D") else w for w in rest]
            else:
                target.links += rest
        elif cmd == "add_pch" and len(words) > 1 and words[0] in targets:
            target = targets[words[0]]
            skip = set(absolute(folder, w) for w in words[2:] if w != "SOURCE")
            header = absolute(folder, words[1])
            for s in target.sources:
                if s not in skip and s.endswith(".c") == header.endswith(".h"):
                    target.forced[s] = header


def absolute(folder, path):
    return os.path.normpath(path if os.path.isabs(path) else os.path.join(folder, path))


class Driver:
    def __init__(self, name, folder, units, export_list=None):
        self.name, self.folder, self.export_list = name, folder, export_list
        # (source, include folders, definitions, removed definitions, other flags)
        self.units = units


def find_drivers(tree, gen, arch):
    """The corpus's drivers: each MODULE target and the static libraries of the same tree
    it links, with the flags of their own folders."""
    drivers = []
    drivers_dir = os.path.join(tree, "drivers")
    for folder in CORPUS:
        base = os.path.join(drivers_dir, folder)
        cmake = os.path.join(base, "CMakeLists.txt")
        if os.path.exists(cmake):
            targets = {}
            variables = {"REACTOS_SOURCE_DIR": tree, "ARCH": arch, "PSEH_LIB": "pseh"}
            read_cmake(cmake, arch, variables, {"includes": [], "defines": [], "removed": []},
                       targets)
            for t in targets.values():
                if t.kind != "MODULE" or not t.sources or t.name in NOT_DRIVERS:
                    continue
                units = []
                for lib in [t] + [targets[n] for n in t.links if n in targets]:
                    first = [os.path.join(drivers_dir, f) for f in INCLUDES_FIRST.get(t.name, [])]
                    includes = first + [lib.folder] + lib.includes + \
                        wdf_includes(tree, t.links)
                    defines = lib.defines + (WDF_DEFINES if "wdf01000" in t.links else [])
                    units += [(s, includes, defines, lib.removed,
                               ["-include", lib.forced[s]] if s in lib.forced else [])
                              for s in lib.sources]
                if "wdf01000" in t.links:
                    stub = os.path.join(gen, "kmdf_stub.c")
                    write(stub, KMDF_STUB)
                    units.append((stub, [], [], [], []))
                drivers.append(Driver(t.name, os.path.relpath(t.folder, drivers_dir), units,
                                      t.export_list))
        for sub, name in GLOB_DRIVERS.items():
            if sub.startswith(folder + "/") or sub == folder:
                path = os.path.join(drivers_dir, sub)
                includes = [path] + [os.path.join(path, d) for d in ("include",)
                                     if os.path.isdir(os.path.join(path, d))]
                sources = []
                for root, _, files in os.walk(path):
                    sources += [os.path.join(root, f) for f in sorted(files)
                                if f.endswith(".c") and f != "test.c" and "test" not in root]
                # Written before GCC 10, they define variables in headers.
                drivers.append(Driver(name, sub, [(s, includes, [], [], ["-fcommon"])
                                                  for s in sources]))
    return sorted(drivers, key=lambda d: d.name)


# What ReactOS's framework library gives the drivers that link it.
WDF_DEFINES = ["WDF_DEVICE_NO_WDMSEC_H", "_WIN32_WINNT=0x603", "NTDDI_VERSION=0x06030000"]


# ReactOS links its framework into the driver; a driver built with the kit instead binds
# to the loader's framework from the kit's stub entry. This is that stub, so the image has
# the shape of every framework driver: FxDriverEntry, WdfVersionBind, the table global.
KMDF_STUB = """
typedef struct { unsigned long Major, Minor, Build; } VERSION;
typedef struct {
    unsigned long Size; const unsigned short *Component; VERSION Version;
    unsigned long FuncCount; void *FuncTable; void *Module;
} BIND_INFO;
void *WdfFunctions_01017, *WdfDriverGlobals;
static BIND_INFO BindInfo = {sizeof(BIND_INFO), L"KmdfLibrary", {1, 17, 0}, 444,
                             &WdfFunctions_01017, 0};
long __stdcall WdfVersionBind(void *, void *, BIND_INFO *, void **);
long __stdcall DriverEntry(void *, void *);
long __stdcall FxDriverEntry(void *driver, void *path)
{
    long status = WdfVersionBind(driver, path, &BindInfo, &WdfDriverGlobals);
    return status < 0 ? status : DriverEntry(driver, path);
}
"""


def wdf_includes(tree, links):
    # A framework driver links ReactOS's KMDF library; its headers are the 1.17 ones.
    if "wdf01000" not in links:
        return []
    return [os.path.join(tree, "sdk/include/wdf/kmdf/1.17")]


def base_defines(arch):
    common = ["__REACTOS__", "_CRT_NON_CONFORMING_SWPRINTFS", "DBG=0", "WINVER=0x502",
              "_WIN32_IE=0x600", "_WIN32_WINNT=0x502", "_WIN32_WINDOWS=0x502",
              "_SETUPAPI_VER=0x502", "MINGW_HAS_SECURE_API=1", "_NEW_DELETE_OPERATORS_",
              "USE_COMPILER_EXCEPTIONS", "_USE_DUMMY_PSEH", "__RELFILE__=__FILE__"]
    if arch == "i386":
        return common + ["TARGET_i386", "_M_IX86", "_X86_", "__i386__", "i386",
                         "_USE_32BIT_TIME_T"]
    return common + ["TARGET_amd64", "_M_AMD64", "_M_X64", "_AMD64_", "__x86_64__", "_WIN64"]


def base_includes(tree, gen):
    s = os.path.join(tree, "sdk/include")
    return [s] + [os.path.join(s, d) for d in ("crt", "ddk", "ndk", "psdk", "reactos",
                                                "reactos/libs", "vcruntime", "winrt")] + \
        [gen] + [os.path.join(gen, d) for d in ("psdk", "ddk", "reactos", "reactos/mc")] + \
        [os.path.join(s, "dxsdk"), os.path.join(tree, "sdk/lib/pseh/include"),
         os.path.join(s, "reactos/drivers"), os.path.join(gen, "tmh"),
         # The unbuilt drivers include <pseh.h>; last, as it has an excpt.h of its own.
         os.path.join(tree, "sdk/lib/pseh/include/pseh")]


def trace_headers(drivers, gen):
    # The WPP trace headers the Microsoft tool would write: empty, the trace macros are off.
    for driver in drivers:
        for unit in driver.units:
            with open(unit[0], encoding="latin-1") as f:
                for name in re.findall(r'#\s*include\s*[<"]([\w.]+\.tmh)[>"]', f.read()):
                    write(os.path.join(gen, "tmh", name), "")


def unit_flags(tree, gen, arch, unit):
    source, includes, defines, removed, flags = unit
    return ([os.path.dirname(source)] + includes + base_includes(tree, gen),
            [d for d in base_defines(arch) if d not in removed] + defines, flags)


def build_driver(tool, driver, tree, gen, out_dir):
    """Compiles and links one driver: (image path, None) or (None, the first error)."""
    os.makedirs(out_dir, exist_ok=True)
    objs = []
    for i, unit in enumerate(driver.units):
        obj = os.path.join(out_dir, "%03d-%s.o" % (i, os.path.basename(unit[0])))
        includes, defines, flags = unit_flags(tree, gen, tool.arch, unit)
        code, msg = run(tool.compile_cmd(unit[0], obj, includes, defines, flags))
        if code:
            return None, "compile %s: %s" % (os.path.relpath(unit[0], tree), first_error(msg))
        objs.append(obj)
    return link(tool, driver, objs, out_dir)


class Toolchain:
    def __init__(self, compiler, arch, level):
        self.compiler, self.arch, self.level = compiler, arch, level
        self.triple = "i686-w64-mingw32" if arch == "i386" else "x86_64-w64-mingw32"
        self.name = "%s-%s-O%s" % (compiler, "x86" if arch == "i386" else "x64", level)
        gcclib = "/usr/lib/gcc/%s/12-posix" % self.triple
        if compiler == "gcc":
            self.cc = [self.triple + "-gcc-posix"]
            self.cxx = [self.triple + "-g++-posix"]
            self.nm = self.triple + "-nm"
            self.strip = self.triple + "-strip"
            self.dlltool = [self.triple + "-dlltool"]
            self.link_extra = []
        else:
            target = "--target=" + self.triple
            self.cc = ["clang", target]
            self.cxx = ["clang++", target, "-isystem", gcclib + "/include/c++",
                        "-isystem", "%s/include/c++/%s" % (gcclib, self.triple)]
            self.nm = "llvm-nm"
            self.strip = "llvm-strip"
            self.dlltool = ["llvm-dlltool", "-m", "i386" if arch == "i386" else "i386:x86-64"]
            self.link_extra = ["-fuse-ld=lld"]
        self.gcclib = gcclib

    def compile_cmd(self, source, obj, includes, defines, flags):
        cpp = source.endswith((".cpp", ".cxx"))
        cmd = list(self.cxx if cpp else self.cc)
        cmd += ["-c", "-O" + self.level, "-w", "-fms-extensions", "-fno-strict-aliasing",
                "-fno-common", "-fno-builtin", "-fno-stack-protector"]
        if self.compiler == "gcc":
            cmd.append("-mlong-double-64")
        if self.arch == "amd64":
            cmd.append("-mno-red-zone")
        if cpp:
            cmd += ["-fno-exceptions", "-fno-rtti", "-std=gnu++11", "-fpermissive"
                    if self.compiler == "gcc" else "-fms-compatibility-version=0"]
        else:
            cmd += ["-nostdinc", "-std=gnu99", "-isystem", self.gcclib + "/include"]
            if self.compiler == "clang":
                cmd += ["-Wno-error=implicit-function-declaration",
                        "-Wno-error=int-conversion", "-Wno-error=incompatible-pointer-types"]
        cmd += flags + ["-D" + d for d in defines] + ["-I" + i for i in includes]
        return cmd + [source, "-o", obj]

    def def_name(self, symbol):
        return def_name(symbol, self.arch == "i386")


def def_name(symbol, x86):
    """The .def line for an undefined symbol, or None for one the linker provides."""
    name = symbol[len("__imp_"):] if symbol.startswith("__imp_") else symbol
    if x86:
        if name.startswith("_"):
            name = name[1:]
        elif not name.startswith("@"):
            return None
    if name in ("__ImageBase", "ImageBase", "_ImageBase") or name.startswith(".refptr."):
        return None
    return name


def module_of(name):
    bare = name.lstrip("_@")
    for module, prefixes in MODULE_PREFIXES:
        if bare.startswith(prefixes):
            return module
    return "ntoskrnl.exe"


def export_lines(export_list, tool, defined):
    """The .def lines of what a ReactOS export list (the file spec2def reads) exports,
    forwarders left out, each naming the decorated symbol the objects define."""
    arch = "i386" if tool.arch == "i386" else "x86_64"
    lines = []
    with open(export_list, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"\s*@\s+(stdcall|cdecl|fastcall|varargs)((?:\s+-\S+)*)\s+(\w+)"
                         r"(?:\([^)]*\))?\s*(\S*)", line)
            if not m or "." in m.group(4):
                continue
            archs = re.search(r"-arch=(\S+)", m.group(2))
            if archs and arch not in archs.group(1).split(",") and \
                    not (arch == "x86_64" and "amd64" in archs.group(1).split(",")):
                continue
            name, internal = m.group(3), m.group(4) or m.group(3)
            if tool.arch == "i386":
                # The decorated name itself, not a part GCC split off it (ClassDeviceControl@8.cold).
                decorated = re.compile(r"(_%s(@\d+)?|@%s@\d+)" % (re.escape(internal), re.escape(internal)))
                symbol = next((d for d in sorted(defined) if decorated.fullmatch(d)), None)
                symbol = symbol and (symbol[1:] if symbol[0] == "_" else symbol)
            else:
                symbol = internal if internal in defined else None
            if symbol:
                lines.append("%s=%s" % (name, symbol) if symbol != name else name)
    return lines


def undefined_and_defined(tool, objs):
    code, out = run([tool.nm, "-A"] + objs)
    undefined, defined = set(), set()
    for line in out.splitlines():
        parts = line.rsplit(" ", 2)
        if len(parts) < 2:
            continue
        kind, sym = parts[-2], parts[-1]
        if kind == "U":
            undefined.add(sym)
        elif kind not in ("a", "?", "-"):
            defined.add(sym)
    return undefined, defined


def import_libraries(tool, driver, objs, out_dir, module_of):
    """An import library for each module the objects call into, from what they leave undefined
    (module_of names a function's module); with the symbols they define. The framework corpus's
    build shares it."""
    undefined, defined = undefined_and_defined(tool, objs)
    modules = {}
    for sym in sorted(undefined):
        target = sym[len("__imp_"):] if sym.startswith("__imp_") else sym
        if target in defined:
            continue
        name = tool.def_name(sym)
        if name is not None:
            modules.setdefault(module_of(name), set()).add(name)
    libs = []
    for module, names in sorted(modules.items()):
        stem = os.path.join(out_dir, driver.name + "-" + module.split(".")[0].lower())
        write(stem + ".def", "LIBRARY %s\nEXPORTS\n%s\n" % (module, "\n".join(sorted(names))))
        # -k: the x86 import names without their @size, as the kernel exports them.
        cmd = tool.dlltool + ["-d", stem + ".def", "-l", stem + ".a"]
        code, msg = run(cmd + (["-k"] if tool.arch in ("i386", "x86") else []))
        if code:
            return None, defined, "dlltool: " + first_error(msg)
        libs.append(stem + ".a")
    return libs, defined, None


def link_and_strip(cmd, tool, image, symbols):
    """Links with cmd into symbols, then strips that into image: the scanned image has no
    symbol table, as a shipped driver; the other keeps it to read."""
    code, msg = run(cmd)
    if code:
        return None, "link: " + first_error(msg)
    code, msg = run([tool.strip, "-o", image, symbols])
    if code:
        return None, "strip: " + first_error(msg)
    return image, None


def link(tool, driver, objs, out_dir):
    """Import libraries from what the objects leave undefined, then a native image."""
    libs, defined, error = import_libraries(tool, driver, objs, out_dir, module_of)
    if error:
        return None, error
    entry = next((e for e in ("FxDriverEntry", "DriverEntry", "DllInitialize")
                  if any(d in (e, "_%s@" % e) or d.startswith("_%s@" % e) for d in defined)), None)
    if entry is None and tool.compiler == "clang":
        return None, "link: no DriverEntry nor DllInitialize, and lld needs an entry point"
    image = os.path.join(out_dir, driver.name + ".sys")
    # Same file name, so the export directory names the module as the stripped one.
    symbols = os.path.join(out_dir, "symbols", driver.name + ".sys")
    os.makedirs(os.path.dirname(symbols), exist_ok=True)
    cmd = tool.cc + tool.link_extra + [
        "-nostdlib", "-shared", "-o", symbols, "-Wl,--subsystem,native",
        "-Wl,--image-base,0x10000", "-Wl,--exclude-all-symbols"]
    if tool.compiler == "gcc":
        cmd += ["-Wl,--no-insert-timestamp"]
    if entry and tool.arch == "i386":
        size = 4 if entry == "DllInitialize" else 8
        entry = ("_%s@%d" if tool.compiler == "gcc" else "%s@%d") % (entry, size)
    cmd.append("-Wl,--entry," + (entry or "0"))
    if driver.export_list:
        exports = export_lines(driver.export_list, tool, defined)
        write(os.path.join(out_dir, driver.name + "-exports.def"),
              "LIBRARY %s.sys\nEXPORTS\n%s" % (driver.name, "".join(l + "\n" for l in exports)))
        cmd.append(os.path.join(out_dir, driver.name + "-exports.def"))
    cmd += objs + libs + ["-L" + tool.gcclib, "-lgcc"]
    return link_and_strip(cmd, tool, image, symbols)
