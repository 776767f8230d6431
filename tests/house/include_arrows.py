#!/usr/bin/env python3
"""Every #include "..." between the folders of src/ follows an arrow of the map in
docs/ARCHITECTURE.md, directly or through other arrows; the map itself has no cycle.

The map is the fenced block after the first paragraph: one folder per line, written
`folder ──► other, other` (or `──► (nothing of ours)`); text in parentheses is a remark.

    include_arrows.py SOURCE_ROOT
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
doc = (root / "docs/ARCHITECTURE.md").read_text(encoding="utf-8")
block = re.search(r"```\n(.*?)```", doc, re.S)
if not block:
    sys.exit("docs/ARCHITECTURE.md: no map (a fenced block of arrows)")

arrows = {}
for number, line in enumerate(block.group(1).splitlines(), 1):
    if not line.strip():
        continue
    m = re.fullmatch(r"\s*([\w/]+)\s+─+►\s*(.*)", line)
    if not m:
        sys.exit(f"docs/ARCHITECTURE.md, map line {number}: not `folder ──► folders`: {line}")
    targets = re.sub(r"\(.*?\)", "", m.group(2))
    if m.group(1) in arrows:
        sys.exit(f"docs/ARCHITECTURE.md: {m.group(1)} has two lines in the map")
    arrows[m.group(1)] = {t.strip() for t in targets.split(",") if t.strip()}

folders = set(arrows)
for source, targets in arrows.items():
    for target in targets - folders:
        sys.exit(f"docs/ARCHITECTURE.md: {source} ──► {target}, but {target} has no line of its own")

# Where each folder may reach, and no folder reaches itself.
reach = {}
def reachable(folder, path=()):
    if folder in path:
        sys.exit("docs/ARCHITECTURE.md: the map has a cycle: " + " ──► ".join(path + (folder,)))
    if folder not in reach:
        found = set()
        for target in arrows[folder]:
            found |= {target} | reachable(target, path + (folder,))
        reach[folder] = found
    return reach[folder]
for folder in folders:
    reachable(folder)

def folder_of(relative):
    """The deepest folder of the map that holds `relative` (a path under src/)."""
    parts = Path(relative).parts[:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in folders:
            return candidate
    return None

src = root / "src"
faults = []
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp") or not path.is_file():
        continue
    relative = path.relative_to(src).as_posix()
    own = folder_of(relative)
    if own is None:
        faults.append(f"src/{relative}: its folder is not in the map")
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        target = folder_of(m.group(1))
        if target is None:
            if not (path.parent / m.group(1)).exists():
                faults.append(f"src/{relative}:{number}: includes {m.group(1)}, in no folder of the map")
            continue
        if target != own and target not in reach[own]:
            faults.append(f"src/{relative}:{number}: {own} ──► {target} ({m.group(1)}) is no arrow of the map")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"{len(folders)} folders; every include follows the map")
