#!/usr/bin/env python3
"""Draws the program's own splash picture, a night sky over a spectrum trace with its waterfall,
and writes it as splash.png next to this script. Run it again after changing the drawing."""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 480, 270


def sky(y):
    t = y / (HEIGHT - 1)
    top, bottom = (8, 22, 48), (24, 78, 112)
    return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))


def trace(x):
    """The spectrum's height above the picture's bottom at column x: noise floor and carriers."""
    floor = 40 + 6 * math.sin(x * 0.37) + 4 * math.sin(x * 1.3 + 1.0)
    peaks = sum(h * math.exp(-((x - c) / w) ** 2)
                for c, w, h in ((90, 4, 60), (170, 9, 38), (260, 3, 85), (330, 6, 45), (410, 5, 70)))
    return floor + peaks


def waterfall(x, y):
    """A band of the waterfall under the trace: warm where the carriers are."""
    heat = (trace(x) - 40) / 90 + 0.08 * math.sin(x * 0.9 + y * 0.7)
    heat = max(0.0, min(1.0, heat))
    return (round(20 + 200 * heat), round(40 + 150 * heat * heat), round(90 + 60 * (1 - heat)))


def pixel(x, y):
    band_top = HEIGHT - 46
    if y >= band_top:
        return waterfall(x, y)
    height = trace(x)
    line_y = band_top - height
    r, g, b = sky(y)
    if abs(y - line_y) < 1.2:
        return (120, 220, 255)
    if y > line_y:
        # Under the trace: a faint fill.
        return (min(255, r + 10), min(255, g + 40), min(255, b + 45))
    # A few fixed stars.
    if (x * 7919 + y * 104729) % 1543 == 0 and y < HEIGHT // 2:
        return (220, 230, 255)
    return (r, g, b)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    write_png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "splash.png"), WIDTH, HEIGHT,
              rows)
