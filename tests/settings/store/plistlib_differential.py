#!/usr/bin/env python3
"""The store beside Python's plistlib, on files plistlib writes.

Each case writes a random preference file with plistlib (XML or binary, every
value kind, keys in and out of order), runs one "store set" or "store remove"
through the device's driver, and reads the result with plistlib: every other
key must read as plistlib read it before, and the key the command named must
hold what was set, or be gone.

    plistlib_differential.py --program build/sim/corvane-device [--cases N] [--seed S]

ctest runs a few hundred cases with a fixed seed; more cases, or another seed,
on request.
"""

import argparse
import datetime
import math
import os
import plistlib
import random
import shutil
import struct
import subprocess
import sys
import tempfile

PREFERENCES = "var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist"

# Text pieces that have gone wrong before: markup, references, astral and
# control characters (the latter only the binary form carries), U+FFFE/U+FFFF.
SAFE_PIECES = ["a", "Password", "&", "<", ">", "]]>", "&amp;", "\t", "\n", " ", "caf\u00e9", "\U0001F600",
               "\u20ac", "\u2028", "\ufffd", "0x1F", "#", '"', "\\"]
BINARY_ONLY_PIECES = ["\x01", "\x1f", "\x7f", "\x00", "\ufffe", "\uffff", "\r"]
INTEGERS = [0, 1, -1, 255, 256, 65535, 65536, 2**31 - 1, 2**32, 2**63 - 1, -2**63, 10, -42]
WIDE_INTEGERS = [2**63, 2**64 - 1]                       # both forms
XML_ONLY_INTEGERS = [2**64, -2**63 - 1, 2**100, -2**100]  # plistlib writes these in XML only
REALS = [0.0, -0.0, 0.1, 0.30000000000000004, 123456789.12345679, 1e300, 5e-324, 2.2250738585072014e-308,
         1.7976931348623157e308, math.inf, -math.inf, math.nan, 1e16, 3.0e-7, -2.5]
NAN_PAYLOADS = [0x7FF8000000000001, 0xFFF8000000000000, 0x7FF0000000000001]  # binary only, bits kept
EPOCH = datetime.datetime(2001, 1, 1)
STAND_IN_BASE = -9223372036854000000
stand_ins = []  # (stand-in, integer) of the case being made


def text(rng, binary):
    pieces = SAFE_PIECES + (BINARY_ONLY_PIECES if binary else [])
    return "".join(rng.choice(pieces) for _ in range(rng.randrange(5)))


def value(rng, binary, depth):
    kinds = ["bool", "int", "real", "string", "string", "date", "data"]
    if binary:
        kinds.append("uid")
    if depth < 40:
        kinds += ["array", "dict"]
    kind = rng.choice(kinds)
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "int":
        n = rng.choice(INTEGERS + WIDE_INTEGERS + ([] if binary else XML_ONLY_INTEGERS))
        if n in XML_ONLY_INTEGERS:
            # plistlib writes no integer beyond 64 bits, but reads one: a stand-in
            # is written and its text replaced.
            stand_in = STAND_IN_BASE + len(stand_ins)
            stand_ins.append((stand_in, n))
            return stand_in
        return n
    if kind == "real":
        if binary and rng.random() < 0.2:
            return struct.unpack(">d", struct.pack(">Q", rng.choice(NAN_PAYLOADS)))[0]
        return rng.choice(REALS)
    if kind == "string":
        return text(rng, binary)
    if kind == "date":
        year = rng.choice([1, 2, 1970, 2001, 2038, 9999, rng.randrange(1, 10000)])
        seconds = rng.randrange(0, 365 * 86400 - 1)
        micro = rng.randrange(1_000_000) if binary and rng.random() < 0.3 else 0
        return datetime.datetime(year, 1, 1) + datetime.timedelta(seconds=seconds, microseconds=micro)
    if kind == "data":
        return bytes(rng.randrange(256) for _ in range(rng.randrange(8)))
    if kind == "uid":
        return plistlib.UID(rng.choice([0, 1, 255, 256, 2**32, 2**64 - 1]))
    if kind == "array":
        # Now and then a deep chain, short of the readers' nesting limit.
        if rng.random() < 0.05:
            deep = text(rng, binary)
            for _ in range(rng.randrange(20, 60)):
                deep = [deep]
            return deep
        return [value(rng, binary, depth + 1) for _ in range(rng.randrange(4))]
    return {text(rng, binary): value(rng, binary, depth + 1) for _ in range(rng.randrange(4))}


def canon(v):
    """A text that tells apart every value plistlib can read: reals by their bits."""
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, int):
        return "i%d" % v
    if isinstance(v, float):
        return "r%x" % struct.unpack(">Q", struct.pack(">d", v))[0]
    if isinstance(v, str):
        return "s" + v.encode("utf-8", "surrogatepass").hex()
    if isinstance(v, datetime.datetime):
        return "t%d" % ((v - EPOCH) // datetime.timedelta(microseconds=1))
    if isinstance(v, bytes):
        return "d" + v.hex()
    if isinstance(v, plistlib.UID):
        return "u%d" % v.data
    if isinstance(v, list):
        return "[" + "".join(canon(x) + "," for x in v) + "]"
    if isinstance(v, dict):
        return "{" + "".join(canon(k) + ":" + canon(v[k]) + "," for k in sorted(v)) + "}"
    return "?" + repr(v)


def quoted(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def command_value(rng):
    """A value for "store set" and what the driver makes of it."""
    kind = rng.randrange(4)
    if kind == 0:
        b = rng.random() < 0.5
        return ("true" if b else "false"), b
    if kind == 1:
        n = rng.choice([0, 7, 42, 2**63 - 1, rng.randrange(10**12)])
        return str(n), n
    # Text the driver keeps as text (not only digits, not true/false); control
    # characters and U+FFFF only the binary form carries, no line breaks.
    pieces = SAFE_PIECES[:-3] + ["\x01", "\x1f", "\uffff", "\U0001F600", "-5"]
    pieces = [p for p in pieces if p not in ("\n",)]
    while True:
        s = "".join(rng.choice(pieces) for _ in range(1 + rng.randrange(4)))
        if not s.isdigit() and s not in ("true", "false") and s.strip(" \t") == s and s:
            return s, s


def command_key(rng, existing):
    if existing and rng.random() < 0.5:
        return rng.choice(existing)
    pieces = ["Key", "LockSelf", "caf\u00e9", "\U0001F600", "\x01", "a b", "Z", "0"]
    return "".join(rng.choice(pieces) for _ in range(1 + rng.randrange(3)))


def run_case(rng, program, device, index):
    binary = rng.random() < 0.4
    stand_ins.clear()
    root = {}
    for _ in range(1 + rng.randrange(8)):
        root[text(rng, binary) or "k%d" % rng.randrange(100)] = value(rng, binary, 1)
    keys = list(root)
    rng.shuffle(keys)
    root = {k: root[k] for k in keys}
    fmt = plistlib.FMT_BINARY if binary else plistlib.FMT_XML
    try:
        original = plistlib.dumps(root, fmt=fmt, sort_keys=rng.random() < 0.5)
    except (OverflowError, ValueError, TypeError):
        return None  # a value plistlib itself will not write in this form
    for stand_in, n in stand_ins:
        original = original.replace(b"<integer>%d</integer>" % stand_in, b"<integer>%d</integer>" % n)
    path = os.path.join(device, PREFERENCES)
    with open(path, "wb") as f:
        f.write(original)
    before = plistlib.loads(original)

    existing = [k for k in before if not any(c in k for c in "\n\r\x00")]
    key = command_key(rng, existing)
    if rng.random() < 0.7:
        word, expected = command_value(rng)
        line = "store set %s %s\n" % (quoted(key), quoted(word))
    else:
        expected = None
        line = "store remove %s\n" % quoted(key)
    script = os.path.join(device, "case.txt")
    with open(script, "w", encoding="utf-8", newline="\n") as f:
        f.write(line)
    run = subprocess.run([program, "--device", device, "--script", script], capture_output=True)
    problems = []
    with open(path, "rb") as f:
        after_bytes = f.read()
    if run.returncode != 0:
        problems.append("status %d: %s" % (run.returncode, run.stderr.decode("utf-8", "replace").strip()))
        if after_bytes != original:
            problems.append("a failed write changed the file")
    else:
        try:
            after = plistlib.loads(after_bytes)
        except Exception as e:  # noqa: BLE001 - any refusal is the failure being looked for
            problems.append("plistlib cannot read the result: %s: %s" % (type(e).__name__, e))
            after = None
        if after is not None:
            for k, v in before.items():
                if k == key:
                    continue
                if k not in after:
                    problems.append("key %r lost" % k)
                elif canon(after[k]) != canon(v):
                    problems.append("key %r: %s became %s" % (k, canon(v)[:80], canon(after[k])[:80]))
            for k in after:
                if k != key and k not in before:
                    problems.append("key %r appeared" % k)
            if expected is None:
                if key in after:
                    problems.append("removed key %r still there" % key)
            elif key not in after or canon(after[key]) != canon(expected):
                problems.append("key %r: wanted %s, found %s" % (key, canon(expected),
                                                                    canon(after.get(key)) if key in after else "nothing"))
    if problems:
        keep = os.path.join(device, "failed-%d.plist" % index)
        with open(keep, "wb") as f:
            f.write(original)
        return "case %d (%s, %r): %s (input kept in %s)" % (index, "binary" if binary else "XML", line.strip(),
                                                           "; ".join(problems), keep)
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the corvane-device program")
    parser.add_argument("--cases", type=int, default=250)
    parser.add_argument("--seed", type=int, default=22)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    device = tempfile.mkdtemp(prefix="corvane-differential-")
    failures = []
    ran = skipped = 0
    try:
        # The driver lays the device out in the empty folder first; only a
        # folder it laid out takes a preference file laid in by hand.
        empty = os.path.join(tempfile.gettempdir(), os.path.basename(device) + ".txt")
        with open(empty, "w") as f:
            f.write("quit\n")
        subprocess.run([args.program, "--device", device, "--script", empty], check=True, capture_output=True)
        os.remove(empty)
        os.makedirs(os.path.dirname(os.path.join(device, PREFERENCES)), exist_ok=True)
        for index in range(args.cases):
            result = run_case(rng, args.program, device, index)
            if result is None:
                skipped += 1
                continue
            ran += 1
            if result:
                failures.append(result)
    finally:
        if not failures:
            shutil.rmtree(device, ignore_errors=True)
    print("%d cases, %d failed, %d not writable by plistlib itself (seed %d)" % (ran, len(failures), skipped, args.seed))
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
