#!/usr/bin/env python3
"""Draws the skinned frame's bitmaps 4000-4009 as small PNG files (no libraries but zlib).

Run from anywhere: python3 make_frame_bitmaps.py [OUTDIR]; OUTDIR defaults to this folder.
The pictures are ours; only their sizes and roles are fixed by the frame's painter.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_writer import png  # noqa: E402




def rgb(hexstr):
    return tuple(int(hexstr[i:i + 2], 16) for i in (0, 2, 4))


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


BG = rgb("EDEDED")
BLUE = rgb("3A5DA8")
DARK_BLUE = rgb("1E3A78")
STRIPE = rgb("4A6AB0")
EDGE = rgb("5C5C5C")
GLYPH = rgb("202020")


def corner_left():
    img = canvas(21, 21, BG)
    for y in range(21):
        for x in range(21):
            if x <= 3 or y >= 17:
                img[y][x] = BLUE
    for y in range(21):
        img[y][0] = rgb("FFFFFF")
        img[y][4] = rgb("A1A1A1") if y < 16 else img[y][4]
    for x in range(4, 21):
        img[16][x] = rgb("A1A1A1")
    for x in range(21):
        img[20][x] = rgb("B8B8B8")
    # a rounded outer corner
    for (x, y) in ((0, 20), (0, 19), (1, 20)):
        img[y][x] = rgb("000000")
    return img


def mirror(img):
    return [list(reversed(row)) for row in img]


def face(w, h, top, bottom, border=EDGE):
    img = canvas(w, h, BG)
    for y in range(h):
        c = mix(top, bottom, y / max(1, h - 1))
        for x in range(w):
            img[y][x] = c
    for x in range(w):
        img[0][x] = border
        img[h - 1][x] = border
    for y in range(h):
        img[y][0] = border
        img[y][w - 1] = border
    return img


def raised(w, h):
    return face(w, h, rgb("F8F8F8"), rgb("C4C4C4"))


def sunken(w, h):
    return face(w, h, rgb("B4B4B4"), rgb("929292"))


def flat(w, h):
    return face(w, h, rgb("D2D2D2"), rgb("D2D2D2"), rgb("A8A8A8"))


def cross(img, colour):
    for i in range(7):
        for d in (0, 1):
            img[6 + i][7 + i + d] = colour
            img[6 + i][13 - i + d] = colour
    return img


def window_glyph(img, colour):
    for x in range(6, 15):
        img[5][x] = colour
        img[6][x] = colour
        img[13][x] = colour
    for y in range(5, 14):
        img[y][6] = colour
        img[y][14] = colour
    return img


def bar_glyph(img, colour):
    for x in range(6, 14):
        img[12][x] = colour
        img[13][x] = colour
    return img


def chevron(img, colour):
    for i in range(5):
        img[7 + i][6 + i] = colour
        img[7 + i][15 - i] = colour
        img[8 + i][6 + i] = colour
        img[8 + i][15 - i] = colour
    return img


def caption_tile():
    img = canvas(30, 17, DARK_BLUE)
    for y in range(17):
        for x in range(30):
            if (x + y) % 6 in (0, 1):
                img[y][x] = STRIPE
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    grey = rgb("8C8C8C")
    pictures = {
        4000: corner_left(),
        4001: mirror(corner_left()),
        4002: chevron(raised(22, 19), GLYPH),
        4003: caption_tile(),
        4004: cross(raised(21, 19), GLYPH),
        4005: window_glyph(raised(21, 19), GLYPH),
        4006: bar_glyph(raised(21, 19), GLYPH),
        4007: cross(sunken(21, 19), GLYPH),
        4008: bar_glyph(flat(21, 19), grey),
        4009: window_glyph(flat(21, 19), grey),
    }
    for number, rows in pictures.items():
        png(os.path.join(out, "%d.png" % number), rows)


if __name__ == "__main__":
    main()
