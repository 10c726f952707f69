"""The control codes a ReactOS driver handles, read from its preprocessed sources.

A code is handled when it is a `case` label of a switch on the I/O control code, or the
constant of an `==`/`!=` compare with it, in a function of the device-control path: the
routines installed for IRP_MJ_DEVICE_CONTROL and IRP_MJ_INTERNAL_DEVICE_CONTROL (also through
a loop over every major function, a framework queue's EvtIoDeviceControl or
EvtIoInternalDeviceControl, or the first slot of a kernel-streaming dispatch table), and the
functions they call. The code is followed through locals assigned from it and through
arguments into the parameters of the functions called. The values are the compiler's: the
labels are appended to the preprocessed unit as an array and compiled with its flags.
"""

import os
import re

import reactos_build

TOKEN = re.compile(r"""
    (?P<marker>^\#\s*\d+\s+"[^"]*"[^\n]*$)
  | (?P<space>[ \t\r\n]+)
  | (?P<str>L?"(?:\\.|[^"\\\n])*")
  | (?P<chr>L?'(?:\\.|[^'\\\n])*')
  | (?P<num>\.?\d(?:[\w.]|[eEpP][+-])*)
  | (?P<id>[A-Za-z_$]\w*)
  | (?P<op>::|->|\+\+|--|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^!=<>]=|\.\.\.|[^\s])
""", re.X | re.M)

KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "__attribute__",
            "__declspec", "catch", "do", "else", "case", "__typeof__", "typeof",
            "_Static_assert", "static_assert", "__asm__", "asm", "defined",
            "__builtin_offsetof", "offsetof", "alignof", "__alignof__", "decltype"}

CODE_FIELD = "IoControlCode"


def tokenize(text):
    """(kind, text, file, line) for every token of a preprocessed unit."""
    tokens = []
    path, line = "", 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        value = m.group()
        if kind == "marker":
            parts = value.split('"')
            line = int(parts[0].strip("# \t")) - 1
            path = parts[1]
        elif kind == "space":
            pass
        else:
            tokens.append((kind, value, path, line))
        line += value.count("\n")
    return tokens


def matching(tokens, i):
    """Index of the bracket closing the one at i."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    opening, closing = tokens[i][1], pairs[tokens[i][1]]
    depth = 0
    for j in range(i, len(tokens)):
        v = tokens[j][1]
        if v == opening:
            depth += 1
        elif v == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def opening(tokens, j):
    """Index of the bracket opening the one closing at j."""
    pairs = {")": "(", "}": "{", "]": "["}
    closing, open_ = tokens[j][1], pairs[tokens[j][1]]
    depth = 0
    for i in range(j, -1, -1):
        v = tokens[i][1]
        if v == closing:
            depth += 1
        elif v == open_:
            depth -= 1
            if depth == 0:
                return i
    return 0


class Function:
    def __init__(self, name, params, body):
        self.name, self.params, self.body = name, params, body


def split_commas(tokens, start, end):
    """The argument token ranges between two brackets (exclusive)."""
    parts, depth, begin = [], 0, start
    for k in range(start, end):
        v = tokens[k][1]
        depth += v in "([{"
        depth -= v in ")]}"
        if v == "," and depth == 0:
            parts.append((begin, k))
            begin = k + 1
    if begin < end:
        parts.append((begin, end))
    return parts


def functions(tokens):
    """Every function definition: its name, parameter names and body range."""
    found = []
    i = 0
    while i < len(tokens):
        if tokens[i][1] != "{":
            i += 1
            continue
        j = i - 1
        while j >= 0 and tokens[j][1] in ("const", "override", "noexcept", "throw"):
            j -= 1
        if j >= 0 and tokens[j][1] == ")" and tokens[opening(tokens, j) - 1][1] == "__attribute__":
            j = opening(tokens, j) - 2
        if j < 0 or tokens[j][1] != ")":
            i += 1
            continue
        start = opening(tokens, j)
        name_at = start - 1
        if name_at < 0 or tokens[name_at][0] != "id" or tokens[name_at][1] in KEYWORDS:
            i += 1
            continue
        name = tokens[name_at][1]
        if name_at >= 2 and tokens[name_at - 1][1] == "::":
            name = tokens[name_at - 2][1] + "::" + name
        params = []
        for a, b in split_commas(tokens, start + 1, j):
            ids = [t[1] for t in tokens[a:b] if t[0] == "id"]
            params.append(ids[-1] if ids else "")
        end = matching(tokens, i)
        found.append(Function(name, params, (i, end)))
        i = end + 1
    return found


def short(name):
    return name.split("::")[-1]


def is_code(tokens, a, b, code_vars):
    """Whether tokens[a:b] are the control code itself: a local or parameter that holds it,
    or the IoControlCode member, past casts and parentheses."""
    while a < b and tokens[a][1] == "(":
        close = matching(tokens, a)
        if close == b - 1:
            a, b = a + 1, b - 1
        elif all(t[0] == "id" or t[1] == "*" for t in tokens[a + 1:close]):
            a = close + 1
        else:
            break
    if b - a == 1:
        return tokens[a][1] in code_vars
    if b - a < 3 or tokens[b - 1][1] != CODE_FIELD or tokens[b - 2][1] not in (".", "->"):
        return False
    return all(t[0] == "id" or t[1] in (".", "->") for t in tokens[a:b])


def is_constant(tokens, a, b):
    """A constant expression: numbers, operators, parentheses and casts to plain types."""
    if a >= b:
        return False
    for t in tokens[a:b]:
        if t[0] == "id" and t[1] not in CAST_WORDS:
            return False
        if t[0] in ("str", "chr"):
            return False
    return any(t[0] == "num" for t in tokens[a:b])


CAST_WORDS = {"ULONG", "LONG", "DWORD", "UINT", "unsigned", "long", "int", "NTSTATUS",
              "ULONG32", "UINT32", "uint32_t", "signed", "short", "USHORT", "char", "UCHAR"}


class Site:
    def __init__(self, function, tokens, a, b, how):
        self.function, self.how = function, how
        self.expr = " ".join(t[1] for t in tokens[a:b])
        self.path, self.line = tokens[a][2], tokens[a][3]


def code_variables(tokens, fn, tainted_params):
    """Locals assigned from the control code, and parameters that receive it."""
    names = set(p for p in tainted_params if p)
    a, b = fn.body
    changed = True
    while changed:
        changed = False
        for k in range(a, b):
            if tokens[k][1] != "=" or tokens[k - 1][0] != "id":
                continue
            end = k + 1
            while end < b and tokens[end][1] not in (";", ","):
                if tokens[end][1] in "([{":
                    end = matching(tokens, end)
                end += 1
            name = tokens[k - 1][1]
            if name not in names and tokens[k - 2][1] not in (".", "->") and \
                    is_code(tokens, k + 1, end, names):
                names.add(name)
                changed = True
    return names


def sites_in(tokens, fn, code_vars):
    """The case labels of switches on the code and the constants compared with it."""
    sites = []
    k, end = fn.body
    while k < end:
        v = tokens[k][1]
        if v == "if" and [t[1] for t in tokens[k + 1:k + 5]] == ["(", "0", ")", "{"]:
            # A debug print compiled out never runs.
            k = matching(tokens, k + 4)
        elif v == "switch" and tokens[k + 1][1] == "(":
            close = matching(tokens, k + 1)
            if is_code(tokens, k + 2, close, code_vars) and tokens[close + 1][1] == "{":
                sites += case_labels(tokens, fn, close + 1)
        elif v in ("==", "!="):
            left, right = operand_before(tokens, k), operand_after(tokens, k)
            for (ca, cb), (oa, ob) in ((left, right), (right, left)):
                if is_code(tokens, ca, cb, code_vars) and is_constant(tokens, oa, ob):
                    sites.append(Site(fn.name, tokens, oa, ob, "compare"))
        k += 1
    return sites


def operand_before(tokens, k):
    j = k - 1
    if tokens[j][1] == ")":
        return opening(tokens, j), k
    while j > 0 and (tokens[j][0] in ("id", "num") or tokens[j][1] in (".", "->")):
        if tokens[j][0] in ("id", "num") and tokens[j - 1][1] not in (".", "->"):
            break
        j -= 1
    return j, k


def operand_after(tokens, k):
    j = k + 1
    if tokens[j][1] == "(":
        return j, matching(tokens, j) + 1
    end = j
    while end < len(tokens) and (tokens[end][0] in ("id", "num") or tokens[end][1] in (".", "->")):
        end += 1
    return j, end


def case_labels(tokens, fn, brace):
    """The switch's own labels; those sharing their statement with `default` are not
    handled codes, as the binary cannot tell them from any other unknown code."""
    labels = []  # (start of the label, its colon, or None for default)
    end = matching(tokens, brace)
    k = brace + 1
    while k < end:
        v = tokens[k][1]
        if v == "switch" and tokens[k + 1][1] == "(":
            close = matching(tokens, k + 1)
            k = matching(tokens, close + 1) + 1 if tokens[close + 1][1] == "{" else close + 1
            continue
        if v == "case":
            colon = k + 1
            depth = 0
            while colon < end and not (tokens[colon][1] == ":" and depth == 0):
                depth += tokens[colon][1] in "([{"
                depth -= tokens[colon][1] in ")]}"
                colon += 1
            labels.append((k, colon, True))
            k = colon
        elif v == "default" and tokens[k + 1][1] == ":":
            labels.append((k, k + 1, False))
            k += 1
        k += 1
    groups = []
    for n, label in enumerate(labels):
        if n and labels[n - 1][1] + 1 == label[0]:
            groups[-1].append(label)
        else:
            groups.append([label])
    bodies = [(g[-1][1] + 1, groups[n + 1][0][0] if n + 1 < len(groups) else end)
              for n, g in enumerate(groups)]
    default = next((n for n, g in enumerate(groups) if not all(c for _, _, c in g)), None)
    # A group that does what the default does (without a default: nothing but leave the
    # switch) is the path every unknown code takes too.
    unknown = effect(tokens, *bodies[default]) if default is not None else ()
    sites = []
    for n, group in enumerate(groups):
        if n == default or effect(tokens, *bodies[n]) == unknown:
            continue
        sites += [Site(fn.name, tokens, start + 1, colon, "case") for start, colon, _ in group]
    return sites


def effect(tokens, a, b):
    """The statements tokens[a:b] as token texts, less the semicolons, debug prints
    compiled out (`do { if (0) ... } while (0);`, `(void)0;`) and a last `break`."""
    out = []
    k = a
    while k < b:
        v = tokens[k][1]
        if v == ";":
            k += 1
        elif v == "do" and tokens[k + 1][1] == "{" and [t[1] for t in tokens[k + 2:k + 6]] == \
                ["if", "(", "0", ")"] and [t[1] for t in tokens[matching(tokens, k + 1) + 1:
                                                            matching(tokens, k + 1) + 6]] == \
                ["while", "(", "0", ")", ";"]:
            k = matching(tokens, k + 1) + 6
        elif v == "(" and [t[1] for t in tokens[k:matching(tokens, k) + 1]] in (
                ["(", "void", ")"], ["(", "(", "void", ")", "0", ")"]):
            k = matching(tokens, k) + 1
            k += tokens[k][1] == "0"
        else:
            out.append(v)
            k += 1
    while out[-1:] == ["break"]:
        out.pop()
    return tuple(out)


# Calls that install a routine every request goes through before its queue, and the
# argument that names it.
REGISTRARS = {"WdfDeviceInitSetIoInCallerContextCallback": 1}


def roots(tokens):
    """The functions installed for device control, with the indices of their parameters
    that receive the code: by the slot of a table of major functions (the driver object's
    or a private one), a framework queue field or in-caller-context callback, or a
    kernel-streaming dispatch table."""
    found = {}
    for k, t in enumerate(tokens):
        if "MajorFunction" in t[1] and tokens[k + 1][1] == "[":
            close = matching(tokens, k + 1)
            index = [x[1] for x in tokens[k + 2:close]]
            if tokens[close + 1][1] != "=":
                continue
            if len(index) == 1 and tokens[k + 2][0] == "num" and int(index[0], 0) not in (14, 15):
                continue
            name = assigned_name(tokens, close + 2)
            if name:
                found.setdefault(name, set())
        elif t[1] in ("EvtIoDeviceControl", "EvtIoInternalDeviceControl") and \
                tokens[k + 1][1] == "=":
            # The framework passes the code as the callback's fifth argument.
            name = assigned_name(tokens, k + 2)
            if name:
                found.setdefault(name, set()).add(4)
        elif t[1] in REGISTRARS and tokens[k + 1][1] == "(":
            args = split_commas(tokens, k + 2, matching(tokens, k + 1))
            if len(args) > REGISTRARS[t[1]]:
                name = assigned_name(tokens, args[REGISTRARS[t[1]]][0])
                if name:
                    found.setdefault(name, set())
        elif t[1] == "KSDISPATCH_TABLE" and tokens[k + 1][0] == "id" and tokens[k + 2][1] == "=":
            first = k + 4 if tokens[k + 3][1] == "{" else None
            if first is not None and tokens[first][0] == "id":
                found.setdefault(tokens[first][1], set())
    return found


def assigned_name(tokens, k):
    """The function named by a right-hand side, past casts."""
    while tokens[k][1] == "(":
        close = matching(tokens, k)
        if tokens[close + 1][0] == "id" or tokens[close + 1][1] in ("(", "&"):
            k = close + 1
        else:
            k += 1
    if tokens[k][1] == "&":
        k += 1
    return tokens[k][1] if tokens[k][0] == "id" else None


def calls(tokens, fn, code_vars):
    """(callee's short name, indices of the arguments that carry the code)."""
    out = []
    a, b = fn.body
    for k in range(a, b):
        if tokens[k][0] == "id" and tokens[k + 1][1] == "(" and tokens[k][1] not in KEYWORDS:
            close = matching(tokens, k + 1)
            carrying = [n for n, (x, y) in enumerate(split_commas(tokens, k + 2, close))
                        if is_code(tokens, x, y, code_vars)]
            out.append((tokens[k][1], carrying))
    return out


def handled_sites(units):
    """Sites of every unit's device-control path: units is a list of token lists."""
    defs = {}
    all_roots = {}
    for tokens in units:
        for name, params in roots(tokens).items():
            all_roots.setdefault(name, set()).update(params)
        for fn in functions(tokens):
            defs.setdefault(short(fn.name), []).append((tokens, fn))
    tainted = {name: set(params) for name, params in all_roots.items() if name in defs}
    queue = list(tainted)
    sites = {}
    seen_state = {}
    while queue:
        name = queue.pop()
        state = frozenset(tainted[name])
        if seen_state.get(name) == state:
            continue
        seen_state[name] = state
        for tokens, fn in defs[name]:
            params = [fn.params[i] for i in tainted[name] if i < len(fn.params)]
            code_vars = code_variables(tokens, fn, params)
            for site in sites_in(tokens, fn, code_vars):
                sites[(site.path, site.line, site.expr)] = site
            for callee, carrying in calls(tokens, fn, code_vars):
                if callee not in defs:
                    continue
                before = tainted.setdefault(callee, set())
                if callee not in seen_state or not set(carrying) <= before:
                    before |= set(carrying)
                    queue.append(callee)
    return sorted(sites.values(), key=lambda s: (s.path, s.line))


def driver_truth(tool, driver, tree, gen, out_dir):
    """[(code, source path, line, function, "case" or "compare", expanded expression)] for
    a driver, with the compiler's values; or raises RuntimeError with what failed."""
    os.makedirs(out_dir, exist_ok=True)
    units, texts = [], []
    for i, unit in enumerate(driver.units):
        includes, defines, flags = reactos_build.unit_flags(tree, gen, tool.arch, unit)
        pre = os.path.join(out_dir, "%03d-%s.i" % (i, os.path.basename(unit[0])))
        cmd = tool.compile_cmd(unit[0], pre, includes, defines, flags)
        cmd[cmd.index("-c")] = "-E"
        code, msg = reactos_build.run(cmd)
        if code:
            raise RuntimeError("preprocess %s: %s" % (unit[0], reactos_build.first_error(msg)))
        with open(pre, encoding="latin-1") as f:
            texts.append((unit[0], pre, f.read()))
        units.append(tokenize(texts[-1][2]))
    sites = handled_sites(units)
    by_unit = {}
    for site in sites:
        for n, (src, pre, text) in enumerate(texts):
            if any(t[2] == site.path and t[3] == site.line for t in units[n]):
                by_unit.setdefault(n, []).append(site)
                break
    rows = []
    for n, unit_sites in sorted(by_unit.items()):
        src, pre, text = texts[n]
        values = compile_values(tool, pre, text, [s.expr for s in unit_sites])
        for site, value in zip(unit_sites, values):
            rows.append((value, site.path, site.line, site.function, site.how, site.expr))
    return rows


def read_values(asm, count, what):
    """The 32-bit values of truth_values__ in the compiler's assembly, count of them; shared with
    the framework corpus's truth."""
    values = []
    with open(asm) as f:
        inside = False
        for line in f:
            if re.match(r"_?truth_values__:", line):
                inside = True
            elif inside:
                m = re.match(r"\s*\.(?:long|int|word)\s+(-?\d+)", line)
                if not m:
                    if values:
                        break
                    continue
                values.append(int(m.group(1)) & 0xFFFFFFFF)
    if len(values) != count:
        raise RuntimeError("values of %s: %d of %d read" % (what, len(values), count))
    return values


def compile_values(tool, pre, text, exprs):
    """The values of constant expressions, as the compiler evaluates them in the unit."""
    lang = "c++" if pre.endswith((".cpp.i", ".cxx.i")) else "c"
    probe = pre[:-2] + ".values." + ("ii" if lang == "c++" else "i")
    asm = probe + ".s"
    body = ",\n".join("(unsigned long)(%s)" % e for e in exprs)
    with open(probe, "w", encoding="latin-1") as f:
        f.write(text + "\nextern const unsigned long truth_values__[];\n"
                "const unsigned long truth_values__[] = {\n%s\n};\n" % body)
    cmd = (tool.cxx if lang == "c++" else tool.cc) + ["-S", "-w", "-O0", "-x", lang]
    if lang == "c++":
        cmd += ["-fpermissive"] if tool.compiler == "gcc" else []
    else:
        cmd += ["-std=gnu99", "-fms-extensions"]
    code, msg = reactos_build.run(cmd + [probe, "-o", asm])
    if code:
        raise RuntimeError("values of %s: %s" % (pre, msg[-400:]))
    return read_values(asm, len(exprs), pre)
