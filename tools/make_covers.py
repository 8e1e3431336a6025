#!/usr/bin/env python3
"""Writes the book covers of the BOOKS sample into a directory: small
pictures drawn here (a coloured board, a frame, a title band and an
ornament of the book's own), as PCX (8 bits, a 256-colour palette) or PNG.

    python3 tools/make_covers.py data/samples

Only the standard library is used: the PNG is zlib-compressed RGB, the PCX
run-length encoded as the format's header in src/viewer/pcx.h describes.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 96, 144

# name, board colour, ink colour, band colour, ornament
COVERS = [
    ("PRIDE.PCX", (122, 28, 48), (236, 208, 120), (244, 236, 214), "rose"),
    ("MOBYDICK.PNG", (24, 52, 96), (232, 236, 240), (86, 140, 180), "waves"),
    ("TREASURE.PCX", (196, 150, 72), (92, 44, 20), (240, 220, 170), "cross"),
    ("TIMEMACH.PNG", (30, 30, 36), (210, 180, 60), (120, 120, 132), "rings"),
]


def draw(board, ink, band, ornament):
    px = [[board] * WIDTH for _ in range(HEIGHT)]

    def put(x, y, c):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            px[y][x] = c

    for x in range(4, WIDTH - 4):  # the frame
        for y in (4, 5, HEIGHT - 6, HEIGHT - 5):
            put(x, y, ink)
    for y in range(4, HEIGHT - 4):
        for x in (4, 5, WIDTH - 6, WIDTH - 5):
            put(x, y, ink)
    for y in range(18, 40):  # the title band with three lines of "type"
        for x in range(10, WIDTH - 10):
            put(x, y, band)
    for row in (23, 29, 35):
        for x in range(16, WIDTH - 16):
            if (x // 3) % 4 != 3:
                put(x, row, ink)
                put(x, row + 1, ink)
    cx, cy = WIDTH // 2, 92
    for y in range(52, 132):
        for x in range(10, WIDTH - 10):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy)
            on = False
            if ornament == "rose":
                a = math.atan2(dy, dx)
                on = r < 30 * abs(math.cos(2.5 * a)) + 4
            elif ornament == "waves":
                on = any(abs(dy - k * 12 - 6 * math.sin(x / 7.0 + k)) < 2 for k in range(-3, 4))
            elif ornament == "cross":
                on = (abs(dx - dy) < 4 or abs(dx + dy) < 4) and r < 30
            elif ornament == "rings":
                on = any(abs(r - k) < 1.6 for k in (8, 16, 24, 32))
            if on:
                put(x, y, ink)
    return px


def write_png(path, px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def write_pcx(path, px):
    colours = sorted({p for row in px for p in row})
    assert len(colours) <= 256
    index = {c: i for i, c in enumerate(colours)}
    bytes_per_line = WIDTH + (WIDTH & 1)
    header = struct.pack("<BBBBHHHHHH48sBBHH58s", 10, 5, 1, 8, 0, 0, WIDTH - 1, HEIGHT - 1, 72, 72,
                         b"\x00" * 48, 0, 1, bytes_per_line, 1, b"\x00" * 58)
    data = bytearray()
    for row in px:
        line = [index[p] for p in row] + [0] * (bytes_per_line - WIDTH)
        i = 0
        while i < len(line):
            run = 1
            while i + run < len(line) and line[i + run] == line[i] and run < 63:
                run += 1
            if run > 1 or line[i] >= 0xC0:
                data += bytes((0xC0 | run, line[i]))
            else:
                data.append(line[i])
            i += run
    palette = bytes(c for p in colours for c in p) + b"\x00" * (3 * (256 - len(colours)))
    with open(path, "wb") as f:
        f.write(header + bytes(data) + b"\x0c" + palette)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, board, ink, band, ornament in COVERS:
        px = draw(board, ink, band, ornament)
        (write_pcx if name.endswith(".PCX") else write_png)(out + "/" + name, px)


if __name__ == "__main__":
    main()
