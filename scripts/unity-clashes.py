#!/usr/bin/env python3
"""Lists names that clash when the sources of one target build in batches.

Usage: scripts/unity-clashes.py COMPILE_COMMANDS_JSON [SOURCE_TOP] [--products] [--leaks]

In a batch (CMake's unity build) the sources of a target are included one
after the other into one translation unit, so every name a source keeps to
itself becomes visible to the sources after it. A batched build then fails or,
worse, silently picks another file's helper as a better overload. This lists,
per target, each name that two of its sources define at file scope:

  - functions, types, variables and aliases of an anonymous namespace;
  - `static` functions and variables at namespace scope;
  - `const`/`constexpr` variables at namespace scope (internal linkage);
  - types defined at namespace scope in a source file;
  - a file-local function of one source that has the name of a function of
    the namespace defined in another (the header that declares it may come
    before the file in its batch: an ambiguous or a different call);
  - enumerators of unscoped enums at namespace scope;
  - macros that a source defines (and does not undefine again).

The names are compared by namespace and name, not by signature: two helpers
of one name in one namespace are either a redefinition or an overload set
that the files never meant to share.

The compile commands may come from a tree with or without batches: a batch
source (unity_*.cxx) is read for the sources it includes; sources that
are still compiled on their own in a batched tree are left out. Sources
below SOURCE_TOP (default: the folder above the compile commands' folder)
are examined, generated ones (in the build folder) once they are made. --products leaves out the test
programs (test_*). --leaks also lists, per source, the `using namespace`
directives at file scope (they reach every later file of its batch).

The exit status is 1 when a clash was listed, else 0.

This reads sources, not what the compiler sees: names made by macros,
declarations inside #if branches that are not taken, and overloads made
ambiguous by a `using namespace` are for the compiler to find.
"""
import collections
import json
import os
import re
import sys


RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')


def comment_end(src, i):
    """The end of a comment that starts at i, or None."""
    if src.startswith('//', i):
        end = src.find('\n', i)
        return len(src) if end < 0 else end
    if src.startswith('/*', i):
        end = src.find('*/', i + 2)
        return len(src) if end < 0 else end + 2
    return None


def lex(src):
    """The source without comments and with empty string and character
    literals; preprocessor lines are returned separately (a comment keeps
    its line breaks in the source, so that lines keep their numbers)."""
    out = []
    directives = []
    i, n = 0, len(src)
    at_line_start = True
    while i < n:
        c = src[i]
        if c == '\n':
            out.append(c)
            at_line_start = True
            i += 1
            continue
        if at_line_start and c == '#':
            # A directive, with its continuation lines, without comments.
            text = []
            while i < n and src[i] != '\n':
                end = comment_end(src, i)
                if end is not None:
                    out.append('\n' * src.count('\n', i, end))
                    text.append(' ')
                    i = end
                elif src.startswith('\\\n', i):
                    out.append('\n')
                    text.append(' ')
                    i += 2
                else:
                    text.append(src[i])
                    i += 1
            directives.append(''.join(text))
            continue
        if not c.isspace():
            at_line_start = False
        end = comment_end(src, i)
        if end is not None:
            out.append(' ' + '\n' * src.count('\n', i, end))
            i = end
            continue
        m = RAW_STRING.match(src, i)
        if m and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == '_')):
            end = src.find(')' + m.group(1) + '"', m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + '\n' * src.count('\n', i, end))
            i = end
            continue
        if c == '"' or (c == "'" and not (i > 0 and src[i - 1].isalnum())):
            # A digit separator (1'000) is not a character literal.
            j = i + 1
            while j < n and src[j] != c and src[j] != '\n':
                j += 2 if src[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out), directives


# A function of the namespace that a source defines: it clashes with a
# file-local name of another source, not with another such definition
# (overloads of a public function may be defined in several sources).
EXTERNAL = 'external'

KEYWORDS = set('''if for while switch return sizeof alignof decltype catch static_assert operator new delete
    noexcept requires alignas throw do else case default try'''.split())
TYPE_KEYS = r'(struct|class|union|enum\s+class|enum\s+struct|enum)'


def top_level(text, ch):
    """Positions of `ch` in `text` outside (), [], <> and {} pairs."""
    depth = 0
    found = []
    for k, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ch and depth == 0:
            found.append(k)
    return found


def strip_templates(head):
    """The head without `template <...>` prefixes and attributes."""
    head = re.sub(r'\[\[.*?\]\]', ' ', head)
    while True:
        m = re.match(r'\s*template\s*<', head)
        if not m:
            return head
        depth, k = 1, m.end()
        while k < len(head) and depth:
            depth += {'<': 1, '>': -1}.get(head[k], 0)
            k += 1
        head = head[k:]


def internal(head, anon):
    """Whether a namespace-scope variable declared by `head` is file-local."""
    if anon or re.search(r'\bstatic\b', head):
        return True
    if re.search(r'\b(extern|inline)\b', head):
        return False
    return bool(re.search(r'\b(const|constexpr)\b', head.split('=')[0]))


def names(path):
    """(namespace, name, same) of each file-scope definition in the source,
    and the `using namespace` directives at file scope. Definitions whose
    `same` is not None and equal do not clash (an alias of one thing)."""
    text, directives = lex(open(path, errors='replace').read())
    found = []
    usings = []
    stack = []  # ('ns', name, anon) | ('enum', namespace, scoped) | ('blk',)

    def at_file_scope():
        return all(e[0] == 'ns' for e in stack)

    def namespace():
        return '::'.join(e[1] for e in stack if e[0] == 'ns' and e[1])

    def anonymous():
        return any(e[0] == 'ns' and e[2] for e in stack)

    def variable(head, anon):
        head = strip_templates(head)
        if re.match(r'\s*(using|typedef|friend|extern\s*""|template)\b', head):
            return None
        eq = top_level(head, '=')
        decl = head[:eq[0]] if eq else head
        words = decl.split()
        if not words or '(' in decl or '::' in words[-1]:
            return None
        m = re.search(r'(\w+)\s*(?:\[[^\]]*\]\s*)*$', decl)
        if not m or m.group(1) in KEYWORDS or not internal(head, anon):
            return None
        if not decl[:m.start()].split():
            return None  # no type: not a declaration
        return m.group(1)

    def more_declarators(head):
        """The names after the first of `T a = 1, b = 2;`."""
        eq = top_level(head, '=')
        commas = [k for k in top_level(head, ',') if eq and k > eq[0]]
        bounds = commas + [len(head)]
        names = []
        for start, end in zip(commas, bounds[1:]):
            m = re.match(r'\s*(\w+)\s*(?:\[[^\]]*\]\s*)*(?:=|$)', head[start + 1:end])
            if m:
                names.append(m.group(1))
        return names

    def definition(head):
        """The name a `{` after `head` opens at file scope, and its kind."""
        h = ' '.join(strip_templates(head).split())
        if not h:
            return None, 'blk'
        m = re.match(r'(inline\s+)?namespace\s*([\w:]*)\s*$', h)
        if m:
            return m.group(2), 'ns'
        if re.match(r'extern\s*""\s*$', h):
            return '', 'linkage'
        m = re.search(TYPE_KEYS + r'\s+(?:alignas\s*\([^)]*\)\s*)?(\w+)\s*(?:final\s*)?(?::(?!:)[^{]*)?$', h)
        if m and '=' not in h and '(' not in h[:m.start()]:
            return m.group(2), ('enum' if m.group(1) == 'enum' else 'scoped' if m.group(1).startswith('enum') else 'type')
        if re.search(r'\benum\s*(?::[^{]*)?$', h):
            return None, 'enum'
        if top_level(h, '=') and not re.search(r'\boperator\b', h):
            return variable(h, anonymous()), 'var'
        # A function: the name before the last top-level parameter list.
        depth = 0
        close = h.rfind(')')
        if close < 0:
            return variable(h, anonymous()), 'var'  # brace initialiser
        k = close
        while k >= 0:
            depth += {')': 1, '(': -1}.get(h[k], 0)
            if depth == 0:
                break
            k -= 1
        if re.search(r'\)\s*:(?!:)', h):
            return None, 'blk'  # a constructor's member initialisers
        before = h[:k].rstrip()
        m = re.search(r'([\w:~]+)$', before)
        if not m:
            return None, 'blk'
        name = m.group(1)
        if '::' in name or name.startswith('~') or name in KEYWORDS or 'operator' in before[-12:]:
            return None, 'blk'
        if not before[:m.start()].strip():
            return None, 'blk'  # a call or a macro, no return type
        if anonymous() or re.match(r'(\w+\s+)*static\b', before):
            return name, 'fn'
        if not re.search(r'\b(inline|constexpr|consteval|template)\b', h) and '<' not in name:
            return name, 'external'
        return None, 'blk'

    stmt = 0
    for i, c in enumerate(text):
        if c == '{':
            head = text[stmt:i]
            if at_file_scope():
                name, kind = definition(head)
                if kind == 'ns':
                    stack.append(('ns', name, name == ''))
                elif kind == 'linkage':
                    stack.append(('ns', '', False))
                else:
                    if name and kind == 'external':
                        found.append((namespace(), name, EXTERNAL))
                    elif name:
                        found.append((namespace(), name, None))
                        if kind == 'var':
                            found += [(namespace(), n, None) for n in more_declarators(head)]
                    if kind == 'enum':
                        stack.append(('enum', namespace(), i + 1))
                    else:
                        stack.append(('blk',))
            else:
                stack.append(('blk',))
            stmt = i + 1
        elif c == '}':
            if stack:
                top = stack.pop()
                if top[0] == 'enum':
                    body = text[top[2]:i]
                    pieces, last = [], 0
                    for k in top_level(body, ',') + [len(body)]:
                        pieces.append(body[last:k])
                        last = k + 1
                    for piece in pieces:
                        m = re.match(r'\s*(\w+)', piece)
                        if m:
                            found.append((top[1], m.group(1), None))
            stmt = i + 1
        elif c == ';':
            if at_file_scope():
                h = ' '.join(text[stmt:i].split())
                m = re.match(r'using\s+namespace\s+([\w:]+)$', h)
                if m:
                    usings.append(m.group(1))
                elif re.match(r'namespace\s+\w+\s*=', h) or re.match(r'using\s+\w+\s*=', h):
                    # An alias may be declared again for the same thing.
                    m = re.match(r'(?:namespace|using)\s+(\w+)\s*=\s*(.*)$', h)
                    found.append((namespace(), m.group(1), m.group(2)))
                elif anonymous():
                    m = re.match(r'typedef\b.*?(\w+)\s*$', h)
                    if m:
                        found.append((namespace(), m.group(1), h))
                    else:
                        name = variable(h, True) if h else None
                        if name:
                            for n in [name] + more_declarators(h):
                                found.append((namespace(), n, None))
                elif h:
                    name = variable(h, False)
                    if name:
                        for n in [name] + more_declarators(h):
                            found.append((namespace(), n, None))
            stmt = i + 1
    macros = {}
    for k, d in enumerate(directives):
        m = re.match(r'#\s*define\s+(\w+)', d)
        if m:
            # A default (#ifndef NAME / #define NAME) gives way to an earlier one.
            guarded = k > 0 and re.match(r'#\s*ifndef\s+' + m.group(1) + r'\s*$', directives[k - 1])
            macros[m.group(1)] = 'default' if guarded else None
        m = re.match(r'#\s*undef\s+(\w+)', d)
        if m:
            macros.pop(m.group(1), None)
    found += [('#define', name, same) for name, same in macros.items()]
    return found, usings


def sources(cc, top):
    """{source relative to top: target} from the compile commands."""
    target_of = {}
    batched = collections.defaultdict(set)  # target: its sources in batches
    for e in cc:
        out = e.get('output')
        if not out:  # the object named by -o, not a reused precompiled header
            o = re.search(r'\s-o\s+(\S+)', e.get('command', ''))
            out = o.group(1) if o else ''
        m = re.search(r'CMakeFiles/([^/]+)\.dir/', out)
        if not m:
            continue
        target = m.group(1)
        f = os.path.normpath(os.path.join(e.get('directory', ''), e['file']))
        if re.search(r'/unity_\d+_cxx\.cxx$', f):
            for line in open(f, errors='replace'):
                inc = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if inc:
                    batched[target].add(os.path.normpath(inc.group(1)))
        else:
            target_of.setdefault(f, target)
    for target, files in batched.items():
        # A source of a batched target compiled on its own shares nothing.
        target_of = {f: t for f, t in target_of.items() if t != target}
        target_of.update({f: target for f in files})
    rel = {}
    for f, t in target_of.items():
        r = os.path.relpath(f, top)
        if r.startswith('..') or not os.path.exists(f):
            continue  # outside the tree, or generated and not yet made
        rel[r] = t
    return rel


def main(argv):
    flags = {a for a in argv[1:] if a.startswith('--')}
    args = [a for a in argv[1:] if not a.startswith('--')]
    if not args or flags - {'--products', '--leaks'}:
        print(__doc__, file=sys.stderr)
        return 2
    cc_path = os.path.abspath(args[0])
    top = os.path.abspath(args[1]) if len(args) > 1 else os.path.dirname(os.path.dirname(cc_path))
    cc = json.load(open(cc_path))
    by_target = collections.defaultdict(lambda: collections.defaultdict(dict))
    leaks = []
    for source, target in sorted(sources(cc, top).items()):
        if '--products' in flags and target.startswith('test_'):
            continue
        found, usings = names(os.path.join(top, source))
        for ns, name, same in found:
            by_target[target][(ns, name)][source] = same
        for u in usings:
            leaks.append(f'{target}\tusing namespace {u}\t{source}')
    clashes = 0
    for target in sorted(by_target):
        for (ns, name), files in sorted(by_target[target].items()):
            kinds = set(files.values())
            local = None in kinds
            aliases = kinds - {None, EXTERNAL}
            if len(files) > 1 and (local or len(aliases) > 1):
                clashes += 1
                what = f'#define {name}' if ns == '#define' else f'{ns}::{name}'
                print(f'{target}\t{what}\t' + ' '.join(sorted(files)))
    if '--leaks' in flags:
        print('\n'.join(leaks))
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
