#!/usr/bin/env python3
"""Start-up of the whole program as a player meets it: a fresh process to its first menu frame.

Usage: bench/startup.py [--runs N] [--modes headless,offscreen,window] GAME [GAME_B]

Each run starts GAME with `--scene 1 --frames 1 --trace-startup` and a data folder that an
earlier run has already set up (a player's usual start; the first start, which creates the save,
is timed once on its own). Two figures per run:
  first-menu-frame  from just before the process is started to the end of the first menu frame,
                    drawn and finished by the renderer (read from the program's start-up trace,
                    whose clock is the same monotonic clock as this script's);
  to-exit           from the same start to the end of the process (the frame, then shutdown).
A build without the trace prints only the second. With two programs the runs alternate
(A B B A ...) so that both see the same machine load; medians, and their ratio B / A.
The window mode needs a display: run it under `xvfb-run -a -s "-screen 0 1280x720x24"`."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

FLAGS = {"headless": ["--headless"], "offscreen": ["--offscreen"], "window": ["--windowed"]}
FIRST_FRAME = re.compile(r"startup-trace .* frame 1 of scene 1 .* monotonic (\d+\.\d+)")


UNTRACED = set()  # builds older than the start-up trace


def run_once(game, mode, data):
    trace = [] if game in UNTRACED else ["--trace-startup"]
    cmd = [game, *FLAGS[mode], "--scene", "1", "--frames", "1", *trace, "--data-dir", data]
    t0 = time.monotonic()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    t1 = time.monotonic()
    if done.returncode == 2 and "unknown flag --trace-startup" in done.stderr:
        UNTRACED.add(game)
        return run_once(game, mode, data)
    if done.returncode != 0:
        sys.exit(f"startup: {' '.join(cmd)} ended with status {done.returncode}: {done.stderr.strip()[-300:]}")
    m = FIRST_FRAME.search(done.stderr)
    return (float(m.group(1)) - t0) * 1000 if m else None, (t1 - t0) * 1000


def main():
    args = sys.argv[1:]
    runs, modes = 10, ["headless", "offscreen", "window"]
    while args and args[0].startswith("--"):
        if args[0] == "--runs" and len(args) > 1:
            runs, args = max(1, int(args[1])), args[2:]
        elif args[0] == "--modes" and len(args) > 1:
            modes, args = args[1].split(","), args[2:]
        else:
            sys.exit(__doc__)
    if not 1 <= len(args) <= 2 or any(m not in FLAGS for m in modes):
        sys.exit(__doc__)
    games = args
    if "window" in modes and not os.environ.get("DISPLAY"):
        print("# window mode left out: no display (run under xvfb-run)")
        modes = [m for m in modes if m != "window"]
    print(f"# {runs} runs per program and mode, medians in ms; {' vs '.join(games)}")
    header = f"{'mode':<28} {'figure':<18}" + "".join(f" {'A' if i == 0 else 'B':>10}" for i in range(len(games)))
    print(header + (f" {'B/A':>8}" if len(games) == 2 else ""))
    for mode in modes:
        with tempfile.TemporaryDirectory() as root:
            folders = {g: os.path.join(root, str(i)) for i, g in enumerate(games)}
            first_start = {g: run_once(g, mode, folders[g])[1] for g in games}
            results = {g: [] for g in games}
            for r in range(runs):
                order = games if r % 2 == 0 else games[::-1]
                for g in order:
                    results[g].append(run_once(g, mode, folders[g]))
        rows = [("first-menu-frame", 0), ("to-exit", 1)]
        for name, k in rows:
            values = []
            for g in games:
                v = [x[k] for x in results[g] if x[k] is not None]
                values.append(statistics.median(v) if v else None)
            cells = "".join(f" {v:10.1f}" if v is not None else f" {'-':>10}" for v in values)
            ratio = ""
            if len(games) == 2:
                ratio = f" {values[1] / values[0]:8.3f}" if None not in values and values[0] else f" {'-':>8}"
            print(f"{mode:<28} {name:<18}{cells}{ratio}")
        cells = "".join(f" {first_start[g]:10.1f}" for g in games)
        ratio = f" {first_start[games[1]] / first_start[games[0]]:8.3f}" if len(games) == 2 else ""
        print(f"{mode:<28} {'first-start-to-exit':<18}{cells}{ratio}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
