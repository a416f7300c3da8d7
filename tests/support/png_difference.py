#!/usr/bin/env python3
"""How far two PNG pictures of the same size are apart, with the standard
library only. Prints the mean absolute difference of the RGB channels (0-255),
the same over 8x8 block averages (edges that two rasterisers place a pixel
apart cancel out there; a missing glow, which brightens whole areas, does
not), and the share of pixels whose largest channel difference is above 32.
usage: png_difference.py A.png B.png"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
    if a[:2] != b[:2]:
        print(f"sizes differ: {a[0]}x{a[1]} and {b[0]}x{b[1]}", file=sys.stderr)
        return 1
    width, height = a[:2]
    total, far = 0, 0
    block = 8
    bw, bh = width // block, height // block
    sums = [[0] * 3 for _ in range(bw * bh)]
    for y in range(height):
        ra, rb = a[3][y], b[3][y]
        for x in range(width):
            pa, pb = x * a[2], x * b[2]
            d = [ra[pa + c] - rb[pb + c] for c in range(3)]
            total += sum(map(abs, d))
            far += max(map(abs, d)) > 32
            if x < bw * block and y < bh * block:
                cell = sums[(y // block) * bw + x // block]
                for c in range(3):
                    cell[c] += d[c]
    blocks = sum(abs(v) for cell in sums for v in cell) / (block * block) / (bw * bh * 3)
    print(f"mean {total / (width * height * 3):.2f} blocks {blocks:.2f} far {far / (width * height):.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
