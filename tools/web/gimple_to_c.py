#!/usr/bin/env python3
"""Turns GCC's optimised GIMPLE of straight-line float functions (-fdump-tree-optimized)
into C that does the same operations in the same order, one rounding per statement: C
that any compiler without fast-math computes as that GCC build does.
   gimple_to_c.py DUMP FUNCTION...   prints the C functions

tools/web/vorbis_mdct_order.c was made so, from Debian's libvorbis source (lib/mdct.c):
   gcc -O3 -ffast-math -O2 -fsigned-char -DUSE_MEMORY_H -Iinclude -Ilib \
     -fdump-tree-optimized -c lib/mdct.c
   gimple_to_c.py mdct.c.*.optimized mdct_butterfly_16 mdct_butterfly_32"""
import re
import sys

def body_of(dump, name):
    lines, inside = [], False
    for line in dump.splitlines():
        if line.startswith(';; Function '):
            inside = line.split()[2] == name
        elif inside:
            lines.append(line)
    return lines

def convert(lines, name):
    vectors = set(m.group(1) for l in lines for m in [re.match(r'\s+vector\(4\) float (\w+);', l)] if m)
    out = [f'STIN void {name}(DATA_TYPE *x){{']
    pointer = None
    def operand(tok, lane=None):
        tok = tok.strip()
        if tok.endswith('(D)'):
            return 'x'
        if re.match(r'^-?[0-9.]+e[-+]?[0-9]+$', tok):
            return f'{tok}f'
        name = tok.replace('.', '_')
        return f'{name}[{lane}]' if lane is not None and tok in vectors else name
    def address(expr):
        m = re.match(r'MEM(?: <vector\(4\) float>)? ?\[\(float \*\)(\S+?)(?: \+ (\d+)B)?\]$', expr)
        if m:
            base = 'x' if m.group(1).endswith('(D)') else m.group(1).replace('.', '_')
            return base, int(m.group(2) or 0) // 4
        m = re.match(r'\*(\S+)$', expr)
        if m:
            return 'x', 0
        return None
    for raw in lines:
        l = raw.strip()
        if not l or l.startswith(('float', 'vector', '{', '}', '<bb', 'void', ';;')) or l == 'return;':
            continue
        l = l.replace(' [tail call]', '').rstrip(';')
        m = re.match(r'(\w+) \((\S+)\)$', l)
        if m:
            out.append(f'  {m.group(1)}({operand(m.group(2))});')
            continue
        if " = " not in l: raise SystemExit(f"{name}: {raw!r}")
        lhs, rhs = [s.strip() for s in l.split(" = ", 1)]
        if lhs.startswith(('MEM', '*')):
            base, index = address(lhs)
            if 'vector' in lhs:
                for lane in range(4):
                    out.append(f'  {base}[{index + lane}] = {operand(rhs, lane)};')
            else:
                out.append(f'  {base}[{index}] = {operand(rhs)};')
            continue
        target = lhs.replace('.', '_')
        if lhs.startswith('vectp'):
            m = re.match(r'(\S+) \+ (\d+)$', rhs)
            out.append(f'  DATA_TYPE *{target} = {operand(m.group(1))} + {int(m.group(2)) // 4};')
            continue
        if rhs.startswith('{'):
            items = [operand(s) for s in rhs.strip('{}').split(',')]
            out.append(f'  const DATA_TYPE {target}[4] = {{{", ".join(items)}}};')
            continue
        if rhs.startswith(('MEM', '*')):
            base, index = address(rhs)
            out.append(f'  const DATA_TYPE {target} = {base}[{index}];')
            continue
        m = re.match(r'^(\S+) ([-+*]) (\S+)$', rhs)
        u = re.match(r'^-(\S+)$', rhs)
        if lhs in vectors:
            parts = []
            for lane in range(4):
                parts.append(f'{operand(m.group(1), lane)} {m.group(2)} {operand(m.group(3), lane)}' if m
                             else f'-{operand(u.group(1), lane)}')
            out.append(f'  const DATA_TYPE {target}[4] = {{{", ".join(parts)}}};')
        elif m:
            out.append(f'  const DATA_TYPE {target} = {operand(m.group(1))} {m.group(2)} {operand(m.group(3))};')
        elif u:
            out.append(f'  const DATA_TYPE {target} = -{operand(u.group(1))};')
        else:
            raise SystemExit(f'{name}: cannot convert "{raw.strip()}"')
    out.append('}')
    return '\n'.join(out)

HEADER = """/* mdct_butterfly_16 and mdct_butterfly_32 of libvorbis's lib/mdct.c as GCC computes them
   with -ffast-math, the flags of Debian's amd64 package: GCC reorders their sums there.
   tools/web/build_deps.sh puts them in place of the written ones, and the WebAssembly
   decoder, built without fast-math, then gives the Linux samples to the bit.
   Made by tools/web/gimple_to_c.py (which tells how); not to be edited by hand. */
"""

dump = open(sys.argv[1]).read()
print(HEADER)
print('\n\n'.join(convert(body_of(dump, name), name) for name in sys.argv[2:]))
