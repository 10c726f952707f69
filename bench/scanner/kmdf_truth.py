"""The control codes a framework (KMDF) sample driver handles, read from its preprocessed
sources.

A code is handled when it is a `case` label of a switch on the I/O control code, or the
constant of an `==`/`!=` compare with it, in a function of the device-control path: a
queue's EvtIoDeviceControl or EvtIoInternalDeviceControl callback (the framework passes the
code as the fifth argument), its EvtIoDefault and in-caller-context callbacks (which read it
from the request's parameters), a WDM preprocess callback or dispatch routine installed for
IRP_MJ_DEVICE_CONTROL or IRP_MJ_INTERNAL_DEVICE_CONTROL, the vendor callback of the smart
card library (which passes the driver the codes it does not handle itself), and the
functions they call, as reactos_truth follows them: the code through locals and into the
parameters it is passed as, or read from the IoControlCode of a request's or an IRP's
parameters. Each code carries the callbacks it is handled for:
device_control, internal_device_control. The parsing is reactos_truth's; the values are the
compiler's: the labels are appended to the preprocessed unit as an array and compiled with
its flags.
"""

import os

import kmdf_build
import reactos_truth as rt

DEVICE, INTERNAL = "device_control", "internal_device_control"
MAJORS = {14: {DEVICE}, 15: {INTERNAL}}

# Queue fields naming a callback for requests: the argument index of the code it receives,
# and the callbacks of the requests it gets.
QUEUE_FIELDS = {"EvtIoDeviceControl": (4, {DEVICE}), "EvtIoInternalDeviceControl": (4, {INTERNAL}),
                "EvtIoDefault": (None, {DEVICE, INTERNAL})}

# The smart card library's slot for the driver's vendor codes (RDF_IOCTL_VENDOR).
SMCLIB_VENDOR_SLOT = 8


def number(tokens, a, b):
    """The value of tokens[a:b] when it is one number, past parentheses and casts."""
    words = [t for t in tokens[a:b] if t[1] not in ("(", ")") and t[0] != "id"]
    if len(words) == 1 and words[0][0] == "num":
        try:
            return int(words[0][1].rstrip("uUlL"), 0)
        except ValueError:
            return None
    return None


def roots(tokens):
    """{function: (indices of the parameters that receive the code, callbacks)} of a unit."""
    found = {}

    def add(name, params, callbacks):
        if name:
            entry = found.setdefault(name, (set(), set()))
            entry[0].update(params)
            entry[1].update(callbacks)

    for k, t in enumerate(tokens[:-2]):
        v = t[1]
        if v in QUEUE_FIELDS and tokens[k + 1][1] == "=":
            index, callbacks = QUEUE_FIELDS[v]
            add(rt.assigned_name(tokens, k + 2), [index] if index is not None else [], callbacks)
        elif ("MajorFunction" in v or v == "ReaderFunction") and tokens[k + 1][1] == "[":
            close = rt.matching(tokens, k + 1)
            if tokens[close + 1][1] != "=":
                continue
            index = number(tokens, k + 2, close)
            if v == "ReaderFunction":
                if index == SMCLIB_VENDOR_SLOT:
                    add(rt.assigned_name(tokens, close + 2), [], {DEVICE})
            elif index is None and not any(x[0] == "num" for x in tokens[k + 2:close]):
                # A loop over every major function.
                add(rt.assigned_name(tokens, close + 2), [], {DEVICE, INTERNAL})
            elif index in MAJORS:
                add(rt.assigned_name(tokens, close + 2), [], MAJORS[index])
        elif v in ("WdfDeviceInitAssignWdmIrpPreprocessCallback",
                   "WdfDeviceInitSetIoInCallerContextCallback") and tokens[k + 1][1] == "(":
            args = rt.split_commas(tokens, k + 2, rt.matching(tokens, k + 1))
            if len(args) < 2:
                continue
            if v == "WdfDeviceInitSetIoInCallerContextCallback":
                add(rt.assigned_name(tokens, args[1][0]), [], {DEVICE, INTERNAL})
            elif len(args) > 2 and number(tokens, *args[2]) in MAJORS:
                add(rt.assigned_name(tokens, args[1][0]), [], MAJORS[number(tokens, *args[2])])
    return found


def handled_sites(units):
    """[(site, callbacks)] of every unit's device-control path: units is a list of token
    lists. A function reached from several roots takes the union of their callbacks."""
    defs = {}
    all_roots = {}
    for tokens in units:
        for name, (params, callbacks) in roots(tokens).items():
            entry = all_roots.setdefault(name, (set(), set()))
            entry[0].update(params)
            entry[1].update(callbacks)
        for fn in rt.functions(tokens):
            defs.setdefault(rt.short(fn.name), []).append((tokens, fn))
    state = {name: (set(p), set(c)) for name, (p, c) in all_roots.items() if name in defs}
    queue = list(state)
    seen = {}
    sites = {}
    while queue:
        name = queue.pop()
        params, callbacks = state[name]
        key = (frozenset(params), frozenset(callbacks))
        if seen.get(name) == key:
            continue
        seen[name] = key
        for tokens, fn in defs[name]:
            names = [fn.params[i] for i in params if i < len(fn.params)]
            code_vars = rt.code_variables(tokens, fn, names)
            for site in rt.sites_in(tokens, fn, code_vars):
                entry = sites.setdefault((site.path, site.line, site.expr), (site, set()))
                entry[1].update(callbacks)
            for callee, carrying in rt.calls(tokens, fn, code_vars):
                if callee not in defs:
                    continue
                before = state.setdefault(callee, (set(), set()))
                if callee not in seen or not set(carrying) <= before[0] or \
                        not callbacks <= before[1]:
                    before[0].update(carrying)
                    before[1].update(callbacks)
                    queue.append(callee)
    return sorted(sites.values(), key=lambda s: (s[0].path, s[0].line))


def driver_truth(tool, driver, gen, out_dir):
    """[(code, source path, line, function, "case" or "compare", expanded expression,
    callbacks)] for a driver, with the compiler's values; or raises RuntimeError with what
    failed."""
    os.makedirs(out_dir, exist_ok=True)
    units, texts = [], []
    for i, unit in enumerate(driver.units):
        includes, defines, flags = kmdf_build.unit_flags(gen, tool, driver, unit)
        pre = os.path.join(out_dir, "%03d-%s.i" % (i, os.path.basename(unit[0])))
        cmd = tool.compile_cmd(unit[0], pre, includes, defines, flags)
        cmd[cmd.index("-c")] = "-E"
        code, msg = kmdf_build.run(cmd)
        if code:
            raise RuntimeError("preprocess %s: %s" % (unit[0], kmdf_build.first_error(msg)))
        with open(pre, encoding="latin-1") as f:
            texts.append((unit[0], pre, f.read()))
        units.append(rt.tokenize(texts[-1][2]))
    by_unit = {}
    for site, callbacks in handled_sites(units):
        for n, (src, pre, text) in enumerate(texts):
            if any(t[2] == site.path and t[3] == site.line for t in units[n]):
                by_unit.setdefault(n, []).append((site, callbacks))
                break
    rows = []
    for n, unit_sites in sorted(by_unit.items()):
        src, pre, text = texts[n]
        values = compile_values(tool, src, pre, text, [s.expr for s, _ in unit_sites])
        for (site, callbacks), value in zip(unit_sites, values):
            rows.append((value, site.path, site.line, site.function, site.how, site.expr,
                         sorted(callbacks)))
    return rows


def compile_values(tool, source, pre, text, exprs):
    """The values of constant expressions, as the compiler evaluates them in the unit: the
    array compiled to assembly with the unit's own compiler and flags."""
    cpp = source.lower().endswith((".cpp", ".cxx"))
    probe = pre[:-2] + ".values." + ("cpp" if cpp else "c")
    asm = probe + ".s"
    body = ",\n".join("(unsigned long)(%s)" % e for e in exprs)
    # extern: a C++ const array has internal linkage, and would not be emitted.
    with open(probe, "w", encoding="latin-1") as f:
        f.write(text + "\nextern const unsigned long truth_values__[];\n"
                "const unsigned long truth_values__[] = {\n%s\n};\n" % body)
    cmd = tool.compile_cmd(probe, asm, [], [], [])
    cmd[cmd.index("-c")] = "-S"
    cmd[cmd.index("-O" + tool.level)] = "-O0"
    code, msg = kmdf_build.run(cmd)
    if code:
        raise RuntimeError("values of %s: %s" % (pre, kmdf_build.first_error(msg)))
    return rt.read_values(asm, len(exprs), pre)
