#!/usr/bin/env python3
"""Checks that every #include under src/ goes down a floor or stays in its room,
with the floors as docs/ARCHITECTURE.md lists them. Prints each include that
goes up (or into a room the document does not list) and exits 1 if there is one.
    tools/check-floors.py [checkout]"""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
src = os.path.join(root, 'src')

floors = {}
for line in open(os.path.join(root, 'docs', 'ARCHITECTURE.md'), encoding='utf-8'):
    m = re.match(r'\|\s*(\d+)\s*\|\s*`([\w/]+?)/?`\s*\|', line)
    if m:
        floors[m.group(2)] = int(m.group(1))

def room_of(path):
    parts = os.path.relpath(path, src).split(os.sep)
    if parts[0] == 'ui' and len(parts) > 2:
        return 'ui/' + parts[1]
    return parts[0] if len(parts) > 1 else '.'

include = re.compile(r'\s*#\s*include\s+"([^"]+)"')
problems = []
for folder, _, names in os.walk(src):
    for name in names:
        if not name.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(folder, name)
        source_room = room_of(path)
        for number, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
            m = include.match(line)
            if not m:
                continue
            for base in (folder, src):
                target = os.path.normpath(os.path.join(base, m.group(1)))
                if os.path.isfile(target):
                    break
            else:
                continue
            target_room = room_of(target)
            if target_room == source_room:
                continue
            where = f'{os.path.relpath(path, root)}:{number} includes {m.group(1)}'
            if source_room not in floors or target_room not in floors:
                problems.append(f'{where}: a room that docs/ARCHITECTURE.md does not list')
            elif floors[target_room] >= floors[source_room]:
                problems.append(f'{where}: {target_room} (floor {floors[target_room]}) is not below '
                                f'{source_room} (floor {floors[source_room]})')

for p in problems:
    print(p)
print(f'{len(floors)} rooms in floors; {len(problems)} includes out of order')
sys.exit(1 if problems or not floors else 0)
