#!/usr/bin/env python3
"""Checks screenshots: each file a PNG of the expected size that shows more than one flat colour.

  check_png.py WIDTH HEIGHT FILE...

Prints one line per bad file and exits 1 if any; standard library only. A flat picture leaves
nothing after PNG's row filters but the first pixel of a row (a filter predicts every other byte
exactly), so the share of non-zero filtered bytes tells a drawn frame from a cleared one without
decoding it."""
import struct
import sys
import zlib

# A drawn 1280x720 frame of this game has several per cent of its filtered bytes non-zero (the
# HUD alone is more); a cleared one has none past the rows' first pixels.
MIN_DETAIL = 0.002


def inspect(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None, "not a PNG"
    pos, idat, width, height, channels = 8, [], 0, 0, 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour, 0)
            if depth != 8 or not channels or interlace:
                return None, f"unexpected PNG format (depth {depth}, colour type {colour})"
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        return None, f"damaged image data ({e})"
    stride = width * channels + 1
    if len(raw) != stride * height:
        return None, "truncated image data"
    detail = 0
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        kind, rest = row[0], row[1 + channels:]
        if kind == 0:  # no filter: count bytes that differ from the row's first pixel
            first = row[1:1 + channels]
            detail += len(rest) - rest.count(first) * channels
        else:
            detail += len(rest) - rest.count(0)
    return (width, height, detail / max(1, len(raw))), None


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: check_png.py WIDTH HEIGHT FILE...")
    want = (int(sys.argv[1]), int(sys.argv[2]))
    bad = 0
    for path in sys.argv[3:]:
        try:
            info, err = inspect(path)
        except OSError as e:
            info, err = None, e.strerror
        if not err and info[:2] != want:
            err = f"{info[0]}x{info[1]}, not {want[0]}x{want[1]}"
        if not err and info[2] < MIN_DETAIL:
            err = "one flat colour"
        if err:
            print(f"{path}: {err}")
            bad += 1
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
