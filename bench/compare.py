#!/usr/bin/env python3
"""Runs one benchmark program from two builds in alternating blocks (A B A B ...) so that both
see the same machine load, then prints every figure's median for each build and their ratio B/A.

Usage: bench/compare.py [--blocks N] PROGRAM_A PROGRAM_B [ARGS...]

A figure is a number in a table row; a row is named by its words before the first number (the
column headers come from the nearest header line above it). Rows that only one build printed
are listed as missing."""
import re
import statistics
import subprocess
import sys

UNITS = {"ms", "s", "us", "ns", "MiB", "KB", "fps", "%"}
NUMBER = re.compile(r"^[-+]?\d+(\.\d+)?([eE][-+]?\d+)?(ns|us|ms|s|%|x)?$")


def parse(text):
    """{(row name, column): value} from whitespace tables."""
    figures = {}
    headers = []
    for line in text.splitlines():
        words = line.split()
        if not words or line.startswith("#") or set(line.strip()) <= set("-="):
            continue
        numeric = [bool(NUMBER.match(w)) for w in words]
        if not any(numeric):
            # "mean ms" is one column: a unit joins the word before it. A table whose rows have
            # a figure for every word ("level fps ms/frame") keeps the words apart instead.
            joined = []
            for w in words:
                if w in UNITS and joined:
                    joined[-1] += " " + w
                else:
                    joined.append(w)
            headers = [joined, words]
            continue
        first = numeric.index(True)
        name = " ".join(words[:first])
        for i in range(first, len(words)):
            if not numeric[i]:
                continue
            value = float(re.sub(r"(ns|us|ms|s|%|x)$", "", words[i]))
            header = next((h for h in headers if len(h) == len(words)), [])
            column = header[i] if i < len(header) else str(i)
            figures[(name, column)] = value
    return figures


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"compare: {' '.join(cmd)} ended with status {done.returncode}")
    return parse(done.stdout)


def main():
    args = sys.argv[1:]
    blocks = 3
    if len(args) >= 2 and args[0] == "--blocks":
        blocks = max(1, int(args[1]))
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    a, b, rest = args[0], args[1], args[2:]
    runs = {a: [], b: []}
    for block in range(blocks):
        order = (a, b) if block % 2 == 0 else (b, a)  # neither build always goes first
        for program in order:
            runs[program].append(run([program] + rest))
    print(f"# {blocks} alternating blocks; medians; ratio = B / A")
    print(f"# A: {' '.join([a] + rest)}")
    print(f"# B: {' '.join([b] + rest)}")
    keys = []
    for r in runs[a] + runs[b]:
        for k in r:
            if k not in keys:
                keys.append(k)
    print(f"{'row':<28} {'figure':<14} {'A':>12} {'B':>12} {'B/A':>8}")
    for key in keys:
        va = [r[key] for r in runs[a] if key in r]
        vb = [r[key] for r in runs[b] if key in r]
        name, column = key
        if not va or not vb:
            print(f"{name[:28]:<28} {column[:14]:<14} {'missing in ' + ('A' if not va else 'B'):>34}")
            continue
        ma, mb = statistics.median(va), statistics.median(vb)
        ratio = f"{mb / ma:8.3f}" if ma != 0 else "       -"
        print(f"{name[:28]:<28} {column[:14]:<14} {ma:12.4g} {mb:12.4g} {ratio}")


if __name__ == "__main__":
    main()
