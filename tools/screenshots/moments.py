#!/usr/bin/env python3
"""Reads the JSON lines of a headless probe run and prints the frames to wait for a moment.

  moments.py burst FILE   frames from the marker to just after the first box bursts
  moments.py jump FILE    frames from the marker to a quarter into the first long flight

The probe prints one line a frame from the marker on (the first before any frame has run)."""
import json
import sys

# A burst shows best a few frames after it starts, while its puff is still dense.
BURST_DELAY = 5
# A flight counts when the air time grows for at least this many frames in a row (half a second);
# the shot lands a quarter into it, when the chase camera has not yet caught up with the rise.
MIN_FLIGHT = 30


def values(path, field):
    out = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line.startswith("{"):
                continue
            try:
                j = json.loads(line)
            except ValueError:
                continue
            if field in j:
                out.append(j[field])
    return out


def burst(path):
    counts = values(path, "distructionCount")
    for i, c in enumerate(counts):
        if c >= 1:
            return i + BURST_DELAY
    return None


def jump(path):
    air = values(path, "airTime")
    run = 0
    for i in range(1, len(air)):
        if air[i] > air[i - 1]:
            run += 1
            if run >= MIN_FLIGHT:
                # Measure the whole flight before choosing where in it to look.
                start = i - run + 1
                end = i
                while end + 1 < len(air) and air[end + 1] > air[end]:
                    end += 1
                return start + (end - start + 1) // 4
        else:
            run = 0
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("burst", "jump"):
        sys.exit("usage: moments.py burst|jump PROBE_OUTPUT")
    frames = (burst if sys.argv[1] == "burst" else jump)(sys.argv[2])
    if frames is None:
        sys.exit(f"moments.py: no {sys.argv[1]} in {sys.argv[2]}")
    print(frames)


if __name__ == "__main__":
    main()
