#!/usr/bin/env python3
"""The README's walk-through quotes the first opening that every example starts
with; this checks that each script of examples/ holds that block word for word,
and that every script the README names exists."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
readme = (root / "README.md").read_text(encoding="utf-8")
marker = "Every example begins with the same first opening:"
after = readme.split(marker, 1)
if len(after) != 2:
    sys.exit("README.md: the first opening's block is missing")
block = re.search(r"```\n(.*?)```", after[1], re.S).group(1)
failed = False
for script in sorted((root / "examples").glob("*.txt")):
    if block not in script.read_text(encoding="utf-8"):
        print(f"{script.name}: does not start with the README's first opening", file=sys.stderr)
        failed = True
for name in re.findall(r"examples/([\w-]+\.(?:txt|plist))", readme):
    if not (root / "examples" / name).is_file():
        print(f"README.md names examples/{name}, which does not exist", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
