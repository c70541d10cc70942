#!/usr/bin/env python3
"""The MQL4 and MQL5 kits agree with the library and the README.

The experts cannot be compiled here, so what can drift unnoticed is checked
from the sources:
  - each include imports the six functions of the library, and on 32-bit
    each declaration's stack bytes match the decorated export it binds to
    (a wrong argument type would make the callee pop the wrong amount);
  - both experts have the same inputs, types and defaults; each input's
    comment, which the Inputs tab shows instead of its name, starts with
    that name, and the README's table of inputs lists every one;
  - each expert's version is the project's version;
  - the files are plain ASCII, which MetaEditor reads in any code page.

Usage: mql_kit_check.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1]) if len(sys.argv) == 2 else None
if root is None:
    sys.exit("usage: mql_kit_check.py SOURCE_DIR")

counts = {True: 0, False: 0}


def check(condition, message):
    print(("PASS: " if condition else "FAIL: ") + message)
    counts[bool(condition)] += 1


def import_block(text, module):
    """The declarations between #import "module" and the next #import."""
    match = re.search(r'#import\s+"' + re.escape(module) + r'"(.*?)#import', text, re.S)
    return match.group(1) if match else ""


def declarations(block):
    """name -> list of parameter texts, from the declarations of a block."""
    found = {}
    code = re.sub(r"//[^\n]*", "", block)
    for match in re.finditer(r"\b\w+\s+(\w+)\s*\(([^)]*)\)\s*;", code):
        parameters = [p.strip() for p in match.group(2).split(",") if p.strip()]
        found[match.group(1)] = parameters
    return found


def stack_bytes_32(parameter):
    """Bytes one MQL4 parameter takes on a 32-bit stdcall stack."""
    if parameter.endswith("[]"):
        return 4  # an array goes as the address of its first element
    kind = parameter.split()[0]
    return {"int": 4, "uint": 4, "bool": 4, "double": 8}.get(kind)


decorated = dict(
    (m.group(1), int(m.group(2)))
    for m in re.finditer(r"^\s*_(\w+)@(\d+)\s*=", (root / "host/exports_i686.def").read_text(), re.M))
check(len(decorated) == 6, f"host/exports_i686.def names six decorated exports: {sorted(decorated)}")

for kit in ("mql4", "mql5"):
    include = (root / kit / "Include/VelmoraChart.mqh").read_text()
    imported = declarations(import_block(include, "VelmoraDLL_MT4.dll"))
    check(sorted(imported) == sorted(decorated),
          f"{kit} include imports exactly the library's six functions: {sorted(imported)}")
    if kit == "mql4":
        for name, parameters in sorted(imported.items()):
            sizes = [stack_bytes_32(p) for p in parameters]
            total = sum(s for s in sizes if s is not None)
            check(None not in sizes and total == decorated.get(name),
                  f"mql4 {name}({', '.join(parameters)}) takes {total} bytes, export _{name}@{decorated.get(name)}")

project = (root / "CMakeLists.txt").read_text()
version_match = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", project)
check(version_match is not None, "CMakeLists.txt gives the project a version")
project_version = version_match.group(1) if version_match else None

input_pattern = re.compile(r"^input\s+(\w+)\s+(\w+)\s*=\s*([^;]+);\s*//\s*(.*)$", re.M)
readme = (root / "README.md").read_text()
metatrader = re.search(r"^## MetaTrader.*?(?=^## )", readme, re.S | re.M)
readme_inputs = set(re.findall(r"^\|\s*`(\w+)`\s*\|", metatrader.group(0) if metatrader else "", re.M))
inputs_by_kit = {}
for kit, extension in (("mql4", "mq4"), ("mql5", "mq5")):
    expert_path = root / kit / f"Experts/VelmoraTickChart.{extension}"
    expert = expert_path.read_text()
    inputs = input_pattern.findall(expert)
    inputs_by_kit[kit] = [(kind, name, default.strip()) for kind, name, default, _ in inputs]
    check(len(inputs) > 0, f"{expert_path.name} declares inputs")
    for kind, name, default, comment in inputs:
        check(comment.startswith(name + ":"), f"{expert_path.name}: the comment of {name} starts with '{name}:'")
        check(name in readme_inputs, f"{expert_path.name}: the README's table lists the input {name}")
    version = re.search(r'#property\s+version\s+"([^"]*)"', expert)
    check(version is not None and version.group(1) == project_version,
          f"{expert_path.name} version {version.group(1) if version else None} is the project's {project_version}")
check(inputs_by_kit["mql4"] == inputs_by_kit["mql5"], "both experts have the same inputs, types and defaults")

for path in sorted(list((root / "mql4").rglob("*.mq?")) + list((root / "mql5").rglob("*.mq?"))):
    data = path.read_bytes()
    check(all(byte < 0x80 for byte in data), f"{path.relative_to(root)} is plain ASCII")

print(f"{counts[True]} passed, {counts[False]} failed")
sys.exit(1 if counts[False] else 0)
