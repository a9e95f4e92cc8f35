#!/usr/bin/env python3
"""Draws QuilloJar's main-window pictures as small PNG files (no libraries but zlib).

Run from anywhere: python3 make_maker_bitmaps.py [OUTDIR]; OUTDIR defaults to this folder.
The pictures are ours; the numbers, sizes and transparent colours are what the main window
expects of them:

  128.png      the command images of the menus and bars, 16 x 16 each, in the order of
               kCommandImages (maker_resources.cpp); transparent pixels
  284.png      the chapter list's ten 16 x 16 images; white is transparent
  281..283.png the header pictures of the source, file-name and title columns; green is
               transparent
  285..287.png the 16 x 16 pictures of the move-down, delete and move-up buttons
  288..290.png the 20 x 20 pictures of the abort, exit and result buttons
  292..297.png the 16 x 16 pictures of the chapter properties dialog's previous, next, OK,
               reset and close buttons (295 is not used)
  icon128.png  the program's icon, 32 x 32
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_writer import png  # noqa: E402

CLEAR = (0, 0, 0, 0)




def c(hexstr, alpha=255):
    return tuple(int(hexstr[i:i + 2], 16) for i in (0, 2, 4)) + (alpha,)


class Pic:
    def __init__(self, w, h, background=CLEAR):
        self.w, self.h = w, h
        self.px = [[background for _ in range(w)] for _ in range(h)]

    def dot(self, x, y, col):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = col

    def fill(self, x0, y0, x1, y1, col):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, col)

    def frame(self, x0, y0, x1, y1, col):
        self.line(x0, y0, x1, y0, col)
        self.line(x0, y1, x1, y1, col)
        self.line(x0, y0, x0, y1, col)
        self.line(x1, y0, x1, y1, col)

    def box(self, x0, y0, x1, y1, face, edge):
        self.fill(x0, y0, x1, y1, face)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, col):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, col)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, col):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = col

    def ring(self, cx, cy, r, col, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r - width <= d <= r:
                    self.px[y][x] = col

    def polygon(self, pts, col):
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 <= b:
                        self.px[y][x] = col

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x][3]:
                    self.dot(ox + x, oy + y, other.px[y][x])


INK = c("303030")
WHITE = c("FFFFFF")
PAPER = c("FCFCF6")
PAPER_EDGE = c("6E7582")
BLUE = c("2F62B8")
LIGHT_BLUE = c("8DB4EE")
DARK_BLUE = c("1E3A78")
GREEN = c("2E9A3A")
LIGHT_GREEN = c("7FD07F")
RED = c("D23A2A")
DARK_RED = c("8E1E14")
YELLOW = c("F2C54B")
DARK_YELLOW = c("B98A18")
GREY = c("9A9A9A")
DARK_GREY = c("5A5A5A")
ORANGE = c("E8892A")


# ---- 16 x 16 command images ----

def page(p=None, x0=2, lines=True):
    p = p or Pic(16, 16)
    p.polygon([(x0, 1), (x0 + 8, 1), (x0 + 12, 5), (x0 + 12, 15), (x0, 15)], PAPER)
    p.line(x0, 1, x0 + 8, 1, PAPER_EDGE)
    p.line(x0, 1, x0, 15, PAPER_EDGE)
    p.line(x0, 15, x0 + 12, 15, PAPER_EDGE)
    p.line(x0 + 12, 5, x0 + 12, 15, PAPER_EDGE)
    p.line(x0 + 8, 1, x0 + 12, 5, PAPER_EDGE)
    p.line(x0 + 8, 1, x0 + 8, 5, PAPER_EDGE)
    p.line(x0 + 8, 5, x0 + 12, 5, PAPER_EDGE)
    if lines:
        for y in (7, 9, 11, 13):
            p.line(x0 + 2, y, x0 + 9, y, GREY)
    return p


def folder(p=None):
    p = p or Pic(16, 16)
    p.box(1, 3, 6, 5, YELLOW, DARK_YELLOW)
    p.box(1, 5, 14, 14, YELLOW, DARK_YELLOW)
    p.polygon([(3, 8), (16, 8), (14, 14.5), (1, 14.5)], c("F8DA83"))
    p.line(3, 8, 15, 8, DARK_YELLOW)
    return p


def plus(p, x, y, col=GREEN):
    p.fill(x - 1, y - 3, x + 1, y + 3, WHITE)
    p.fill(x - 3, y - 1, x + 3, y + 1, WHITE)
    p.line(x, y - 2, x, y + 2, col)
    p.line(x - 2, y, x + 2, y, col)
    return p


def new_project():
    p = page(lines=False)
    p.disc(12.5, 3.5, 2.6, YELLOW)
    p.dot(12, 3, WHITE)
    return p


def open_project():
    p = folder()
    p.line(9, 1, 13, 1, GREEN)
    p.line(13, 1, 13, 4, GREEN)
    p.line(12, 2, 14, 2, GREEN)
    return p


def save_project():
    p = Pic(16, 16)
    p.box(1, 1, 14, 14, BLUE, DARK_BLUE)
    p.box(4, 2, 11, 7, WHITE, DARK_BLUE)
    p.line(5, 4, 10, 4, GREY)
    p.box(4, 10, 11, 14, LIGHT_BLUE, DARK_BLUE)
    p.fill(8, 11, 9, 13, DARK_BLUE)
    return p


def config():
    p = Pic(16, 16)
    for i in range(8):
        import math
        a = i * math.pi / 4
        x, y = 8 + 5.5 * math.cos(a), 8 + 5.5 * math.sin(a)
        p.disc(x, y, 1.7, DARK_GREY)
    p.disc(8, 8, 5.2, GREY)
    p.ring(8, 8, 5.2, DARK_GREY)
    p.disc(8, 8, 2.0, WHITE)
    p.ring(8, 8, 2.2, DARK_GREY)
    return p


def download():
    p = Pic(16, 16)
    p.disc(8, 8, 7.5, LIGHT_BLUE)
    p.ring(8, 8, 7.5, BLUE)
    p.line(1, 8, 15, 8, BLUE)
    p.ring(8, 8.5, 4.2, BLUE)
    p.polygon([(6, 2), (10, 2), (10, 8), (13, 8), (8, 14), (3, 8), (6, 8)], GREEN)
    p.line(6, 2, 10, 2, c("1D6B27"))
    return p


def phone():
    p = Pic(16, 16)
    p.box(4, 0, 11, 15, DARK_GREY, INK)
    p.box(5, 2, 10, 8, LIGHT_GREEN, INK)
    for y in (10, 12):
        for x in (5, 7, 9):
            p.fill(x, y, x + 1, y, c("D8D8D8"))
    p.fill(6, 14, 9, 14, c("D8D8D8"))
    return p


def badge(p, text_col, face):
    p.box(0, 9, 9, 15, face, DARK_RED if face == RED else DARK_BLUE)
    return p


def pdf():
    p = page()
    p.box(0, 9, 10, 15, RED, DARK_RED)
    for x, y in ((2, 11), (2, 12), (2, 13), (3, 11), (4, 11), (4, 12), (3, 12),
                 (6, 11), (6, 12), (6, 13), (7, 11), (7, 13), (8, 12)):
        p.dot(x, y, WHITE)
    return p


def chm():
    p = Pic(16, 16)
    p.polygon([(2, 2), (12, 2), (14, 4), (14, 15), (4, 15), (2, 13)], BLUE)
    p.line(2, 2, 12, 2, DARK_BLUE)
    p.line(2, 2, 2, 13, DARK_BLUE)
    p.fill(4, 13, 13, 14, PAPER)
    p.line(4, 15, 14, 15, DARK_BLUE)
    p.line(14, 4, 14, 15, DARK_BLUE)
    # a question mark
    for x, y in ((7, 5), (8, 4), (9, 4), (10, 5), (10, 6), (9, 7), (8, 8), (8, 9), (8, 11)):
        p.dot(x, y, YELLOW)
    return p


def txt():
    p = page()
    p.fill(4, 6, 10, 6, BLUE)
    p.fill(4, 7, 10, 7, BLUE)
    p.fill(6, 8, 8, 13, BLUE)
    return p


def delete():
    p = Pic(16, 16)
    for d in (-1, 0, 1):
        p.line(3 + d, 3, 12 + d, 12, RED)
        p.line(12 + d, 3, 3 + d, 12, RED)
    p.line(3, 2, 13, 12, DARK_RED)
    return p


def add_file():
    return plus(page(), 11, 11)


def add_dir():
    return plus(folder(), 11, 11)


def about():
    p = Pic(16, 16)
    p.disc(8, 8, 7.5, BLUE)
    p.ring(8, 8, 7.5, DARK_BLUE)
    p.fill(7, 3, 8, 4, WHITE)
    p.fill(7, 6, 8, 12, WHITE)
    p.fill(6, 12, 9, 12, WHITE)
    return p


def view():
    p = page(x0=1)
    p.disc(9.5, 9.5, 4.0, LIGHT_BLUE)
    p.ring(9.5, 9.5, 4.2, INK, 1.4)
    p.line(12, 12, 15, 15, INK)
    p.line(12, 13, 14, 15, INK)
    return p


def schemes():
    p = Pic(16, 16)
    for i, col in enumerate((RED, GREEN, BLUE)):
        y = 3 + i * 4
        p.box(1 + i, y, 12 + i, y + 3, col, INK)
        p.line(2 + i, y + 2, 11 + i, y + 2, PAPER)
    return p


def intro():
    p = page()
    p.polygon([(9, 14), (15, 6), (16, 7), (10, 15)], ORANGE)
    p.line(9, 14, 15, 6, DARK_RED)
    p.dot(9, 15, INK)
    return p


COMMAND_IMAGES = [new_project, open_project, save_project, config, download, phone, pdf, chm, txt,
                  delete, add_file, add_dir, about, view, schemes, intro]


def strip(pictures, size):
    out = Pic(size * len(pictures), size)
    for i, p in enumerate(pictures):
        out.blit(p, i * size, 0)
    return out


# ---- the chapter list's images (white transparent) ----

def padlock(p, closed, body, edge):
    if closed:
        p.ring(7.5, 6.5, 3.8, edge, 1.6)
    else:
        p.ring(11.5, 4.5, 3.4, edge, 1.5)
        p.fill(7, 4, 9, 7, p.px[0][0])
    p.box(3, 7, 12, 14, body, edge)
    p.fill(7, 9, 8, 12, edge)
    return p


def list_images():
    pics = []
    for i in range(5):  # 0..4: row markers
        p = Pic(16, 16, WHITE)
        p.disc(8, 8, 2.5, GREY)
        pics.append(p)
    pics.append(padlock(Pic(16, 16, WHITE), False, c("E4E4E4"), GREY))  # 5 edit lock off
    pics.append(padlock(Pic(16, 16, WHITE), True, YELLOW, DARK_YELLOW))  # 6 edit lock on
    off = Pic(16, 16, WHITE)  # 7 download lock off: a hollow arrow
    off.polygon([(6, 2), (10, 2), (10, 8), (13, 8), (8, 14), (3, 8), (6, 8)], c("E4E4E4"))
    off.line(6, 2, 10, 2, GREY)
    off.line(6, 2, 6, 8, GREY)
    off.line(10, 2, 10, 8, GREY)
    off.line(6, 8, 3, 8, GREY)
    off.line(10, 8, 13, 8, GREY)
    off.line(3, 8, 8, 13, GREY)
    off.line(13, 8, 8, 13, GREY)
    pics.append(off)
    on = Pic(16, 16, WHITE)  # 8 download lock on: a green arrow on a bar
    on.polygon([(6, 1), (10, 1), (10, 7), (13, 7), (8, 12), (3, 7), (6, 7)], GREEN)
    on.fill(2, 13, 13, 14, DARK_GREY)
    pics.append(on)
    forced = Pic(16, 16, WHITE)  # 9 download column of an edit-locked row
    forced.polygon([(6, 1), (10, 1), (10, 7), (13, 7), (8, 12), (3, 7), (6, 7)], c("B8C8B8"))
    forced.fill(2, 13, 13, 14, DARK_YELLOW)
    pics.append(forced)
    out = strip(pics, 16)
    return out


# ---- header pictures (green transparent) ----

GREEN_KEY = c("00FF00")


def header_source():
    p = Pic(16, 16, GREEN_KEY)
    p.disc(8, 8, 6.5, LIGHT_BLUE)
    p.ring(8, 8, 6.5, BLUE)
    p.line(2, 8, 14, 8, BLUE)
    p.ring(8, 8, 3.5, BLUE)
    return p


def header_file():
    return page(Pic(16, 16, GREEN_KEY))


def header_title():
    p = Pic(16, 16, GREEN_KEY)
    p.fill(2, 2, 13, 4, DARK_BLUE)
    p.fill(7, 2, 9, 14, DARK_BLUE)
    p.fill(5, 14, 11, 14, DARK_BLUE)
    return p


# ---- button pictures ----

def arrow(up):
    p = Pic(16, 16)
    pts = [(8, 2), (14, 9), (10, 9), (10, 14), (6, 14), (6, 9), (2, 9)]
    if not up:
        pts = [(x, 16 - y) for x, y in pts]
    p.polygon(pts, BLUE)
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
        p.line(int(min(x0, 15)), int(min(y0, 15)), int(min(x1, 15)), int(min(y1, 15)), DARK_BLUE)
    return p


def abort_button():
    p = Pic(20, 20)
    p.polygon([(6, 1), (14, 1), (19, 6), (19, 14), (14, 19), (6, 19), (1, 14), (1, 6)], RED)
    p.polygon([(6, 2), (14, 2), (18, 6), (18, 7), (2, 7), (2, 6)], c("E86A5A"))
    p.fill(5, 9, 15, 11, WHITE)
    return p


def exit_button():
    p = Pic(20, 20)
    p.box(3, 1, 13, 18, c("A0724A"), c("5A3A1E"))
    p.fill(5, 3, 11, 16, c("C08A5A"))
    p.disc(10, 10.5, 1.2, YELLOW)
    p.polygon([(13, 8), (17, 8), (17, 5), (20, 10), (17, 15), (17, 12), (13, 12)], GREEN)
    return p


def result_button():
    p = Pic(20, 20)
    p.box(1, 5, 8, 7, YELLOW, DARK_YELLOW)
    p.box(1, 7, 18, 18, YELLOW, DARK_YELLOW)
    p.polygon([(3, 10), (20, 10), (18, 18.5), (1, 18.5)], c("F8DA83"))
    p.line(3, 10, 19, 10, DARK_YELLOW)
    for d in (0, 1):
        p.line(7, 12 + d, 9, 14 + d, GREEN)
        p.line(9, 14 + d, 15, 8 + d, GREEN)
    return p


def side_arrow(left):
    p = Pic(16, 16)
    pts = [(2, 8), (9, 2), (9, 6), (14, 6), (14, 10), (9, 10), (9, 14)]
    if not left:
        pts = [(16 - x, y) for x, y in pts]
    p.polygon(pts, BLUE)
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
        p.line(int(min(x0, 15)), int(min(y0, 15)), int(min(x1, 15)), int(min(y1, 15)), DARK_BLUE)
    return p


def ok_mark():
    p = Pic(16, 16)
    for d in (0, 1, 2):
        p.line(2, 8 + d, 6, 12 + d, GREEN)
        p.line(6, 12 + d, 14, 3 + d, GREEN)
    return p


def reset_mark():
    p = Pic(16, 16)
    p.ring(8, 8.5, 5.5, BLUE, 2.0)
    p.fill(9, 1, 15, 6, CLEAR)
    p.polygon([(8, 0), (13, 3), (8, 6)], BLUE)
    return p


def close_mark():
    p = Pic(16, 16)
    for d in (0, 1, 2):
        p.line(3 + d, 3, 12 + d, 13, RED)
        p.line(12 + d, 3, 3 + d, 13, RED)
    return p


def icon():
    p = Pic(32, 32)
    # a glass jar holding a book
    p.box(7, 2, 24, 5, c("9AA7B8"), c("4A5568"))
    p.polygon([(5, 8), (26, 8), (28, 12), (28, 29), (26, 31), (5, 31), (3, 29), (3, 12)], c("CFE3F7"))
    p.line(5, 8, 26, 8, c("4A5568"))
    p.line(3, 12, 3, 29, c("4A5568"))
    p.line(28, 12, 28, 29, c("4A5568"))
    p.line(5, 31, 26, 31, c("4A5568"))
    p.line(5, 8, 3, 12, c("4A5568"))
    p.line(26, 8, 28, 12, c("4A5568"))
    p.line(3, 29, 5, 31, c("4A5568"))
    p.line(28, 29, 26, 31, c("4A5568"))
    p.fill(6, 6, 25, 7, c("7A8698"))
    p.box(8, 13, 23, 27, BLUE, DARK_BLUE)
    p.fill(10, 15, 21, 16, YELLOW)
    p.fill(10, 19, 19, 19, WHITE)
    p.fill(10, 21, 17, 21, WHITE)
    p.fill(10, 23, 19, 23, WHITE)
    p.line(5, 11, 5, 27, WHITE)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pictures = {
        "128": strip([f() for f in COMMAND_IMAGES], 16),
        "284": list_images(),
        "281": header_source(),
        "282": header_file(),
        "283": header_title(),
        "285": arrow(False),
        "286": delete(),
        "287": arrow(True),
        "288": abort_button(),
        "289": exit_button(),
        "290": result_button(),
        "292": side_arrow(True),
        "293": side_arrow(False),
        "294": ok_mark(),
        "296": reset_mark(),
        "297": close_mark(),
        "icon128": icon(),
    }
    for name, pic in pictures.items():
        png(os.path.join(out, name + ".png"), pic.px)


if __name__ == "__main__":
    main()
