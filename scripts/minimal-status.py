#!/usr/bin/env python3
# minimal-status.py STATUS PACKAGE...: used by scripts/measure-package.
# The dpkg status of a smaller machine: the essential and required packages of this one and
# the packages named on the command line, with every package they depend on.
import re, sys

entries = open(sys.argv[1], encoding="utf-8").read().split("\n\n")
installed, provides = {}, {}
for e in entries:
    fields = dict(re.findall(r"^([A-Za-z-]+): ?(.*(?:\n .*)*)", e, re.M))
    if "install ok installed" not in fields.get("Status", ""):
        continue
    name = fields["Package"]
    installed[name] = (e.strip(), fields)
    for p in fields.get("Provides", "").split(","):
        if p.strip():
            provides.setdefault(re.split(r"[ (:]", p.strip())[0], []).append(name)


def met(alternatives):
    for a in alternatives.split("|"):
        n = re.split(r"[ (:]", a.strip())[0]
        if n in installed:
            return [n]
        if n in provides:
            return provides[n][:1]
    return []


todo = [n for n, (_, f) in installed.items()
        if f.get("Essential") == "yes" or f.get("Priority") == "required"] + sys.argv[2:]
keep = set()
while todo:
    n = todo.pop()
    if n in keep or n not in installed:
        continue
    keep.add(n)
    f = installed[n][1]
    for field in ("Pre-Depends", "Depends"):
        for d in filter(None, (x.strip() for x in f.get(field, "").split(","))):
            todo += met(d)
print("\n\n".join(installed[n][0] for n in sorted(keep)) + "\n")
