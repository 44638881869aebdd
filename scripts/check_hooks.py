#!/usr/bin/env python3
"""Checks that the running program fills the hooks of its services records, or says why it does not.

A hook is a std::function field (or a field of an alias of std::function) of a services record:
a struct or class named *Services, *Hooks, *Environment or *Prompts, one reached through an
accessor of the foundation/services.h kind (`TRecord& Accessor();` outside any class), or one of
EXTRA_RECORDS. Records of tests/ and of the test doubles (platform/fake/) are not looked at.

A hook counts as filled when the program (PROGRAM_FOLDERS, without platform/fake/) assigns it:
  - `receiver.Name = ...` or `receiver->Name = ...` (designated initialisers `{.Name = ...}` too);
  - `group.Add(receiver.Name, ...)` or `TScopedOverride x(receiver.Name, ...)`.
An initialiser on its declaration (`std::function<...> Name = [] { return false; };`) is not a
filling: such a default is a stand-in the program still has to replace, so it counts as empty.
The receiver is resolved where it can be: the record's accessor (`PaintEnvironment().Name`), or a
variable declared in the same file as the record (`TPaintEnvironment& env = ...`, `auto& env =
PaintEnvironment()`). An assignment whose receiver cannot be resolved (`ctx.Hooks.Name`) counts
for a record only in a file that names the record, its accessor, or a record holding it as a member.

A hook nothing fills must say so on its declaration: a comment on the lines right above it, or at
the end of its line, holding MARKER and the reason ("// Left empty by the program: a per-call
service, set by the caller that needs it.", or for a declared default "// Left empty by the
program: the default is the program's answer, because ..."). A hook that carries MARKER and is filled is refused
too, so that the comment stays true.

Usage: scripts/check_hooks.py [--root DIR] [--list]
Lists each hook that fails, one a line as `TRecord::Name path:line`, and exits 1 when there is
one. --list prints every hook instead, with where the program fills it.
"""

import argparse
import os
import re
import sys

PROGRAM_FOLDERS = ["platform", "foundation", "document", "formats", "editor", "dialogs", "shell", "drivers"]
# Test doubles live beside the program but are not it: what they set, a test set.
NOT_PROGRAM = ["platform/fake"]
SOURCE_SUFFIXES = (".cpp", ".h")
RECORD_NAME = re.compile(r"(?:Services|Hooks|Environment|Prompts)$")
# Classes that are not services records but whose hooks the program must fill per object.
EXTRA_RECORDS = {"TParReformatingManager", "TOperationManager"}
MARKER = "Left empty by the program:"


LITERAL_OR_COMMENT = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|\bR"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"?|(?<![\w'])'(?:\\.|[^'\\\n])*'?""",
                                re.S)


def Blank(text):
    """The text with its comments and string and character literals turned into spaces, so that
    offsets and line numbers stay."""
    return LITERAL_OR_COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


class TSource:
    def __init__(self, root, rel):
        self.Rel = rel
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            self.Text = f.read()
        self.Code = Blank(self.Text)
        self.Lines = self.Text.split("\n")
        self.LineStarts = [0]
        for m in re.finditer("\n", self.Text):
            self.LineStarts.append(m.end())

    def LineOf(self, pos):
        lo, hi = 0, len(self.LineStarts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.LineStarts[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1


def MatchingClose(code, pos, opening, closing):
    """The offset of the bracket that closes the one at pos."""
    depth = 0
    for m in re.compile("[%s]" % re.escape(opening + closing)).finditer(code, pos):
        depth += 1 if m.group(0) == opening else -1
        if depth == 0:
            return m.start()
    return len(code)


def AngleClose(code, pos):
    """The '>' that closes the '<' at pos; '->' does not close."""
    depth = 0
    for k in range(pos, len(code)):
        ch = code[k]
        if ch == "<":
            depth += 1
        elif ch == ">" and code[k - 1] != "-":
            depth -= 1
            if depth == 0:
                return k
        elif ch in ";{}":
            return -1
    return -1


class TRecord:
    def __init__(self, name, source, open_, close):
        self.Name = name
        self.Source = source
        self.Open = open_
        self.Close = close
        self.Outer = None
        self.Accessors = set()
        self.Holders = set()
        self.Hooks = []


class THook:
    def __init__(self, record, name, pos, endPos, initialised):
        self.Record = record
        self.Name = name
        self.Pos = pos
        self.EndPos = endPos
        self.Initialised = initialised
        self.Assignments = []  # "path:line"
        self.Reason = None  # the text after MARKER

    @property
    def Line(self):
        return self.Record.Source.LineOf(self.Pos)

    @property
    def QualifiedName(self):
        """TRecord::Name, a nested record named inside its outer one."""
        names, r = [self.Name], self.Record
        while r is not None:
            names.insert(0, r.Name)
            r = r.Outer
        return "::".join(names)

    def Where(self):
        return "%s:%d" % (self.Record.Source.Rel, self.Line)


RECORD_HEAD = re.compile(r"\b(struct|class)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\b([^;{}()]*)\{")
ALIAS = re.compile(r"\busing\s+([A-Za-z_]\w*)\s*=\s*std::function\s*<")
FUNCTION_TYPE = re.compile(r"\bstd::function\s*<")
DECLARATOR = re.compile(r"\s*([A-Za-z_]\w*)\s*(;|=|\{)")


def FindRecords(source):
    code = source.Code
    records = []
    for m in RECORD_HEAD.finditer(code):
        if re.search(r"\benum\s*$", code[:m.start()]):
            continue
        open_ = m.end() - 1
        records.append(TRecord(m.group(2), source, open_, MatchingClose(code, open_, "{", "}")))
    for r in records:
        inner = [o for o in records if o is not r and o.Open < r.Open and r.Close <= o.Close]
        if inner:
            r.Outer = max(inner, key=lambda o: o.Open)
    return records


def InnermostRecord(records, pos):
    best = None
    for r in records:
        if r.Open < pos < r.Close and (best is None or r.Open > best.Open):
            best = r
    return best


def DirectlyInside(code, record, pos):
    """Whether pos lies in the record's own body: no function body, brace or parenthesis between."""
    braces = parens = 0
    for k in range(record.Open + 1, pos):
        ch = code[k]
        if ch == "{":
            braces += 1
        elif ch == "}":
            braces -= 1
        elif ch == "(":
            parens += 1
        elif ch == ")":
            parens -= 1
    return braces == 0 and parens == 0


def FieldsOf(source, records, aliases):
    """The hooks declared in the source's records, each with the record it belongs to."""
    code = source.Code
    found = []
    starts = [(m.start(), AngleClose(code, m.end() - 1)) for m in FUNCTION_TYPE.finditer(code)]
    if aliases:
        aliasUse = re.compile(r"\b(?:%s)\b(?!\s*[<(:=])" % "|".join(sorted(aliases)))
        starts += [(m.start(), m.end() - 1) for m in aliasUse.finditer(code)]
    for start, typeEnd in starts:
        if typeEnd < 0:
            continue
        record = InnermostRecord(records, start)
        if record is None or not DirectlyInside(code, record, start):
            continue
        prefix = code[code.rfind("\n", 0, start) + 1:start]
        if re.search(r"\b(using|typedef|static|friend|virtual|return)\b|[(,]", prefix):
            continue
        m = DECLARATOR.match(code, typeEnd + 1)
        if not m:
            continue
        if m.group(2) == ";":
            initialised, end = False, m.end() - 1
        elif m.group(2) == "=":
            end = code.find(";", m.end())
            initialised = code[m.end():end].strip() not in ("nullptr", "{}", "")
        else:
            close = MatchingClose(code, m.end() - 1, "{", "}")
            initialised = code[m.end():close].strip() != ""
            end = code.find(";", close)
        found.append(THook(record, m.group(1), start, end, initialised))
    return found


def CommentReason(hook):
    """The reason the declaration gives for leaving the hook empty, or None."""
    src = hook.Record.Source
    first, last = src.LineOf(hook.Pos), src.LineOf(hook.EndPos)
    texts = [src.Lines[k - 1] for k in range(first, last + 1)]
    k = first - 1
    while k >= 1 and src.Lines[k - 1].strip().startswith("//"):
        texts.insert(0, src.Lines[k - 1])
        k -= 1
    joined = " ".join(t.strip() for t in texts)
    at = joined.find(MARKER)
    if at < 0:
        return None
    reason = re.sub(r"\s*//\s*", " ", joined[at + len(MARKER):]).strip()
    return reason or None


def SourceFiles(root, folders):
    for top in folders:
        for dirPath, dirNames, fileNames in os.walk(os.path.join(root, top)):
            dirNames.sort()
            for name in sorted(fileNames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirPath, name), root).replace(os.sep, "/")


def IsProgram(rel):
    return not any(rel == p or rel.startswith(p + "/") for p in NOT_PROGRAM)


RECEIVER_CHARS = re.compile(r"[\w.:\[\]]|->")


def ReceiverBefore(code, pos):
    """The expression before the '.' or '->' that ends at pos: identifiers, calls, member access."""
    k = pos
    while k > 0:
        ch = code[k - 1]
        if ch.isalnum() or ch in "_.:":
            k -= 1
        elif ch == ">" and k >= 2 and code[k - 2] == "-":
            k -= 2
        elif ch in ")]":
            opening = "(" if ch == ")" else "["
            depth = 0
            j = k - 1
            while j >= 0:
                if code[j] == ch:
                    depth += 1
                elif code[j] == opening:
                    depth -= 1
                    if depth == 0:
                        break
                j -= 1
            k = j
        else:
            break
    return code[k:pos].strip()


def ResolveReceiver(receiver, source, pos, byName, accessorOf):
    """The record the receiver is, False when it is of another type, None when it cannot be told.
    A variable is taken by its nearest declaration before pos."""
    call = re.search(r"(\w+)\s*\(\s*\)$", receiver)
    if call and call.group(1) in accessorOf:
        return accessorOf[call.group(1)]
    var = re.fullmatch(r"(?:this->)?(\w+)", receiver)
    if not var:
        return None
    name = var.group(1)
    if name in byName:
        return None
    declaration = re.compile(r"(?:\b(T\w+)|\bauto)\s*(?:const\s*)?[&*]?\s*\b%s\s*(?:=\s*(?:\w+::)*(\w+)\s*\(\s*\))?"
                             r"(?=\s*[=;{(,)])" % re.escape(name))
    last = None
    for m in declaration.finditer(source.Code, 0, pos):
        last = m
    if last is None:
        return None
    if last.group(1):
        return byName.get(last.group(1), False)
    if last.group(2) in accessorOf:
        return accessorOf[last.group(2)]
    return None


def Mentions(record, code):
    names = {record.Name} | record.Accessors | record.Holders
    if record.Outer is not None:
        names.add(record.Outer.Name)
    return any(re.search(r"\b%s\b" % re.escape(n), code) for n in names)


def Arguments(code, open_):
    """The top-level items between the bracket at open_ and its match, each with its offset."""
    opening = code[open_]
    closing = {"(": ")", "{": "}"}[opening]
    close = MatchingClose(code, open_, opening, closing)
    args, depth, start = [], 0, open_ + 1
    for k in range(open_ + 1, close):
        ch = code[k]
        if ch in "([{" or (ch == "<" and re.match(r"\w", code[k - 1]) and not code[k + 1] in "<="):
            depth += 1
        elif ch in ")]}" or (ch == ">" and depth > 0 and code[k - 1] != "-" and code[k + 1] != "="):
            depth -= 1
        elif ch == "," and depth == 0:
            args.append((start, code[start:k]))
            start = k + 1
    args.append((start, code[start:close]))
    return [(a + len(t) - len(t.lstrip()), t.strip()) for a, t in args if t.strip()]


def WithoutAngles(text):
    while True:
        stripped = re.sub(r"<[^<>]*>", "", text)
        if stripped == text:
            return text
        text = stripped


def DataMembers(record):
    """The names of the record's non-static data members, in the order of their declarations."""
    code = record.Source.Code
    statements, depth, start = [], 0, record.Open + 1
    for m in re.compile(r"[{};]").finditer(code, record.Open + 1, record.Close):
        ch = m.group(0)
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0 and "(" in WithoutAngles(code[start:m.start()]).split("=")[0]:
                statements.append(code[start:m.end()])  # a function and its body
                start = m.end()
        elif depth == 0:
            statements.append(code[start:m.start()])
            start = m.end()
    names = []
    for text in statements:
        text = re.sub(r"\b(?:public|private|protected)\s*:", " ", text).strip()
        if not text or re.match(r"(?:using|typedef|static|friend|template|struct|class|enum|union|"
                                r"static_assert)\b", text):
            continue
        head = re.split(r"=|\{", WithoutAngles(text), maxsplit=1)[0]
        if "(" in head or "operator" in head or "~" in head:
            continue
        for declarator in head.split(","):
            ident = re.search(r"(\w+)\s*(?:\[[^\]]*\])?\s*(?::\s*\d+)?\s*$", declarator)
            if ident:
                names.append(ident.group(1))
    return names


FUNCTION_DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*\(([^;{}()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof"}


def Installers(sources):
    """The functions that fill a field passed to them: name -> indices of such parameters. Add (of
    TOverrideGroup) is one; so is each function that passes one of its non-const reference
    parameters to Add or assigns it."""
    candidates = []  # (function, parameter index, parameter, body)
    for s in sources:
        code = s.Code
        for m in FUNCTION_DEFINITION.finditer(code):
            if m.group(1) in NOT_FUNCTIONS or "&" not in m.group(2):
                continue
            body = None
            for index, param in enumerate(m.group(2).split(",")):
                p = re.fullmatch(r"\s*(?!const\b)[\w:<>\s]*?[^&]&\s*(\w+)\s*", param)
                if p:
                    if body is None:
                        body = code[m.end():MatchingClose(code, m.end() - 1, "{", "}")]
                    var = p.group(1)
                    if not re.search(r"\b%s\b" % re.escape(var), body):
                        continue
                    assigned = bool(re.search(r"(?<![\w.>])%s\s*=(?!=)" % re.escape(var), body))
                    # The functions the body hands the parameter to as their first argument.
                    handedTo = {c.group(1) for c in re.finditer(r"\b(\w+)\s*\(\s*%s\s*," % re.escape(var), body)}
                    candidates.append((m.group(1), index, assigned, handedTo))
    installers = {"Add": {0}}
    changed = True
    while changed:
        changed = False
        for name, index, assigned, handedTo in candidates:
            if index in installers.get(name, ()):
                continue
            if assigned or any(0 in installers.get(f, ()) for f in handedTo):
                installers.setdefault(name, set()).add(index)
                changed = True
    return installers


def OwnFunctionAssignments(code, paramsClose, names):
    """The hooks a member function fills: from the ')' that closes its parameters (or the '('
    that opens them), its initialiser list's items and the bare assignments of its body."""
    if code[paramsClose] == "(":
        paramsClose = MatchingClose(code, paramsClose, "(", ")")
    found = []
    k = paramsClose + 1
    qualifiers = re.compile(r"\s*(?:const|noexcept|override|final)\b")
    while True:
        q = qualifiers.match(code, k)
        if not q:
            break
        k = q.end()
    rest = re.compile(r"\s*:(?!:)").match(code, k)
    if rest:
        k = rest.end()
        item = re.compile(r"\s*([\w:<>]+)\s*([({])")
        while True:
            m = item.match(code, k)
            if not m:
                return found
            if m.group(1) in names:
                found.append((m.start(1), m.group(1)))
            k = MatchingClose(code, m.end() - 1, m.group(2), ")" if m.group(2) == "(" else "}") + 1
            comma = re.compile(r"\s*,").match(code, k)
            if not comma:
                break
            k = comma.end()
    body = re.compile(r"\s*\{").match(code, k)
    if not body:
        return found
    open_ = body.end() - 1
    close = MatchingClose(code, open_, "{", "}")
    # A statement of its own (not a local of that name being declared).
    bare = re.compile(r"(?:(?<=[;{}):])|(?<=\belse))\s*(?:this->)?(\w+)\s*=(?!=)")
    for m in bare.finditer(code, open_ + 1, close):
        if m.group(1) in names and not re.match(r"\s*(?:nullptr|\{\s*\})\s*;", code[m.end():]):
            found.append((m.start(1), m.group(1)))
    return found


def Collect(root):
    programFiles = [rel for rel in SourceFiles(root, PROGRAM_FOLDERS) if IsProgram(rel)]
    sources = [TSource(root, rel) for rel in programFiles]
    aliases = set()
    for s in sources:
        aliases.update(m.group(1) for m in ALIAS.finditer(s.Code))
    allRecords = []
    perSource = {}
    for s in sources:
        perSource[s.Rel] = FindRecords(s)
        allRecords += perSource[s.Rel]
    byName = {}
    for r in allRecords:
        byName.setdefault(r.Name, r)
    accessorOf = {}
    for s in sources:
        for m in re.finditer(r"\b(T\w+)\s*&\s*(\w+)\s*\(\s*\)\s*[;{]", s.Code):
            if m.group(1) in byName and InnermostRecord(perSource[s.Rel], m.start()) is None:
                accessorOf[m.group(2)] = byName[m.group(1)]
                byName[m.group(1)].Accessors.add(m.group(2))
    hooks = []
    for s in sources:
        for h in FieldsOf(s, perSource[s.Rel], aliases):
            r = h.Record
            if RECORD_NAME.search(r.Name) or r.Accessors or r.Name in EXTRA_RECORDS:
                hooks.append(h)
                r.Hooks.append(h)
    hookRecords = {h.Record.Name for h in hooks}
    held = re.compile(r"(?:^|[;{}]|\b(?:public|private|protected)\s*:)\s*(%s)\s+\w+\s*[;={]"
                      % "|".join(sorted(hookRecords)))
    for r in allRecords:
        for m in held.finditer(r.Source.Code, r.Open + 1, r.Close):
            byName[m.group(1)].Holders.add(r.Name)
    byField = {}
    for h in hooks:
        byField.setdefault(h.Name, []).append(h)
    if not byField:
        return hooks
    names = "|".join(sorted(byField, key=len, reverse=True))
    member = re.compile(r"(\.|->)\s*(%s)\s*=(?!=)" % names)
    scoped = re.compile(r"\bTScopedOverride\s*(?:<[^;>]*>)?\s*\w*\s*[({]\s*([^,;]*?)(?:\.|->)\s*(%s)\s*," % names)
    installers = Installers(sources)
    call = re.compile(r"\b(%s)\s*\(" % "|".join(sorted(installers)))
    hookField = re.compile(r"(.*?)(?:\.|->)\s*(%s)\s*$" % names, re.S)
    ownFunction = re.compile(r"\b(%s)::~?\w+\s*\(" % "|".join(sorted(hookRecords)))
    aggregate = re.compile(r"(?<!struct )(?<!class )\b(%s)\s*(?:\w+\s*)?(?:=\s*)?\{" % "|".join(sorted(hookRecords)))
    for s in sources:
        code = s.Code
        uses = []
        for m in member.finditer(code):
            # Emptying a hook (at shut-down, or a per-call copy) is not filling it.
            if re.match(r"\s*(?:nullptr|\{\s*\})\s*[;,}]", code[m.end():]):
                continue
            uses.append((m.start(), m.group(2), ReceiverBefore(code, m.start())))
        for m in scoped.finditer(code):
            uses.append((m.start(2), m.group(2), m.group(1).strip()))
        for m in call.finditer(code):
            args = Arguments(code, m.end() - 1)
            for index in installers[m.group(1)]:
                if index < len(args):
                    start, text = args[index]
                    f = hookField.match(text)
                    if f:
                        uses.append((start, f.group(2), f.group(1).strip()))
        for pos, field, receiver in uses:
            target = ResolveReceiver(receiver, s, pos, byName, accessorOf) if receiver else None
            for h in byField[field]:
                if target is False or (target is not None and target is not h.Record):
                    continue
                if target is None and not Mentions(h.Record, code):
                    continue
                h.Assignments.append("%s:%d" % (s.Rel, s.LineOf(pos)))
        # The record's own functions: a bare assignment in a body, or an item of a constructor's
        # initialiser list.
        for m in ownFunction.finditer(code):
            record = byName[m.group(1)]
            names = {h.Name for h in record.Hooks}
            for pos, name in OwnFunctionAssignments(code, m.end() - 1, names):
                for h in record.Hooks:
                    if h.Name == name:
                        h.Assignments.append("%s:%d" % (s.Rel, s.LineOf(pos)))
        # Positional aggregate initialisation fills the first members in their order.
        for m in aggregate.finditer(code):
            record = byName[m.group(1)]
            items = Arguments(code, m.end() - 1)
            if not items or items[0][1].startswith("."):
                continue
            members = DataMembers(record)[:len(items)]
            for h in record.Hooks:
                if h.Name in members:
                    h.Assignments.append("%s:%d" % (s.Rel, s.LineOf(m.start())))
    for name in hookRecords:
        record = byName[name]
        names = {h.Name for h in record.Hooks}
        code = record.Source.Code
        for m in re.finditer(r"\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?::|\{)", code[:record.Close]):
            if m.start() < record.Open or InnermostRecord([record], m.start()) is not record:
                continue
            if not DirectlyInside(code, record, m.start() + 1):
                continue
            for pos, field in OwnFunctionAssignments(code, m.start(), names):
                for h in record.Hooks:
                    if h.Name == field:
                        h.Assignments.append("%s:%d" % (record.Source.Rel, record.Source.LineOf(pos)))
    for h in hooks:
        h.Reason = CommentReason(h)
    return hooks


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true", help="print every hook and where it is filled")
    args = parser.parse_args()
    hooks = Collect(args.root)
    if args.list:
        for h in sorted(hooks, key=lambda h: (h.QualifiedName.rsplit("::", 1)[0], h.Line)):
            how = (["a default in its declaration"] if h.Initialised else []) + sorted(set(h.Assignments))
            if not how:
                how = ["left empty: " + h.Reason] if h.Reason else ["NOT FILLED"]
            elif not h.Assignments:
                how.append(("left at it: " + h.Reason) if h.Reason else "NOT FILLED")
            print("%s %s  %s" % (h.QualifiedName, h.Where(), ", ".join(how)))
        return 0
    unfilled, stale = [], []
    for h in hooks:
        filled = bool(h.Assignments)
        if not filled and h.Reason is None:
            unfilled.append(h)
        elif filled and h.Reason is not None:
            stale.append(h)
    unfilled.sort(key=lambda h: h.QualifiedName)
    stale.sort(key=lambda h: h.QualifiedName)
    for h in unfilled:
        print("%s %s" % (h.QualifiedName, h.Where()))
    for h in stale:
        print("%s %s (marked left empty, filled at %s)" % (h.QualifiedName, h.Where(), h.Assignments[0]))
    if unfilled or stale:
        sys.stderr.write("check_hooks: %d hook(s) above: the program fills none of them, and their declarations do "
                         "not say why (a comment with \"%s\"); or the comment says so of a hook it fills.\n"
                         % (len(unfilled) + len(stale), MARKER))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
