#!/usr/bin/env python3
"""include_cycles.py [folder ...]: lists every pair of modules (a header and its source of one name)
that depend on each other, one's header or source including the other's header and the other way
round, and every longer circle of such modules. Folders default to engine and job; exits 1 when
there is any."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)


def modules(folders):
    """module (path without extension, from the root) -> the modules its files include."""
    edges = {}
    for folder in folders:
        for here, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                stem, ext = os.path.splitext(name)
                if ext not in ('.h', '.cpp'):
                    continue
                module = os.path.relpath(os.path.join(here, stem), ROOT).replace(os.sep, '/')
                with open(os.path.join(here, name), encoding='utf-8', errors='replace') as f:
                    included = set(INCLUDE.findall(f.read()))
                edges.setdefault(module, set()).update(included - {module})
    return edges


def circles(edges):
    """The strongly connected sets of more than one module (Tarjan's walk, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    if len(group) > 1:
                        found.append(sorted(group))
            elif child not in edges:
                continue
            elif child not in index:
                index[child] = low[child] = len(index)
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges.get(child, ())))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
    return found


def main():
    folders = sys.argv[1:] or ['engine', 'job']
    edges = modules(folders)
    pairs = sorted((a, b) for a in edges for b in edges[a] if a < b and a in edges.get(b, ()))
    for a, b in pairs:
        print(f'{a} <-> {b}')
    for group in circles(edges):
        print('circle: ' + ' -> '.join(group))
    if pairs:
        return 1
    return 1 if circles(edges) else 0


if __name__ == '__main__':
    sys.exit(main())
