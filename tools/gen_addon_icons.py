#!/usr/bin/env python3
"""Draws the QuJarGet extension's icon: an open book on a red tile with a gold arrow pointing
down into it (a page's links going into a book).

Writes icon16.png, icon32.png, icon48.png and icon128.png (RGBA) into the folder given
(default: browser_addon/extension/icons beside this script's tree). Plain Python: each pixel
is the average of 8 x 8 samples of the shapes below, drawn on a 128-unit square.
Usage: gen_addon_icons.py [FOLDER]
"""
import pathlib
import struct
import sys
import zlib

SIZES = (16, 32, 48, 128)
SAMPLES = 8

RED = (196, 38, 38, 255)
PAPER = (255, 250, 238, 255)
SPINE = (120, 20, 20, 255)
GOLD = (250, 196, 40, 255)
GOLD_EDGE = (150, 96, 0, 255)


def in_rounded_square(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_polygon(x, y, points):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


# The shapes in drawing order, on a 128 x 128 square: (test, colour).
LEFT_PAGE = [(14, 58), (62, 68), (62, 116), (14, 104)]
RIGHT_PAGE = [(66, 68), (114, 58), (114, 104), (66, 116)]
ARROW = [(50, 8), (78, 8), (78, 36), (96, 36), (64, 70), (32, 36), (50, 36)]


def grow(points, by):
    """The polygon pushed out from its centre by `by` units (for the arrow's outline)."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    out = []
    for x, y in points:
        dx, dy = x - cx, y - cy
        d = max((dx * dx + dy * dy) ** 0.5, 1e-9)
        out.append((x + dx / d * by, y + dy / d * by))
    return out


ARROW_EDGE = grow(ARROW, 5)

SHAPES = [
    (lambda x, y: in_rounded_square(x, y, 2, 2, 126, 126, 24), RED),
    (lambda x, y: in_polygon(x, y, [(10, 56), (64, 66), (118, 56), (118, 108), (64, 122), (10, 108)]), SPINE),
    (lambda x, y: in_polygon(x, y, LEFT_PAGE), PAPER),
    (lambda x, y: in_polygon(x, y, RIGHT_PAGE), PAPER),
    (lambda x, y: in_polygon(x, y, ARROW_EDGE), GOLD_EDGE),
    (lambda x, y: in_polygon(x, y, ARROW), GOLD),
]
# Text lines on the pages: thin strips (drawn over the paper, under the arrow).
LINES = []
for i in range(4):
    y = 80 + i * 8
    LINES.append((lambda x, y, y0=y: in_polygon(x, y, [(22, y0 - 4), (56, y0 + 2), (56, y0 + 4), (22, y0 - 2)]), RED))
    LINES.append((lambda x, y, y0=y: in_polygon(x, y, [(72, y0 + 2), (106, y0 - 4), (106, y0 - 2), (72, y0 + 4)]), RED))
SHAPES = SHAPES[:4] + LINES + SHAPES[4:]


def colour_at(x, y):
    colour = (0, 0, 0, 0)
    for test, c in SHAPES:
        if test(x, y):
            colour = c
    return colour


def render(size):
    rows = []
    scale = 128.0 / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SAMPLES * SAMPLES)
            if acc[3]:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here / "browser_addon" / "extension" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        (out / f"icon{size}.png").write_bytes(png(size, render(size)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
