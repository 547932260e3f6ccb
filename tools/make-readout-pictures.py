#!/usr/bin/env python3
"""Writes the pictures of the host view's readouts into resources/data:

  ReadoutBG.png                  400 x 337  the dark readout panel with a lighter rim
  TunerBG.png                    376 x 162  the tuner's dial: a scale arc around a pivot below the picture
  TunerLeftIndicator.png         376 x 162  the flat-side arrow (amber), transparent elsewhere
  TunerLeftIndicatorGreen.png    376 x 162  the same arrow in the in-tune green
  TunerRightIndicator.png        376 x 162  the sharp-side arrow (amber)
  TunerRightIndicatorGreen.png   376 x 162  the same arrow in green

The tuner pictures are drawn into the tuner readout's area less a 4-pixel
border, so they are made at that size (the readout is 384 x 170) and their
coordinates are the readout's minus 4. The needle pivots at (W / 2, 2 H) of
the readout and its tip lies 250 pixels from the pivot, turned by
1 - 0.5 * cents degrees; the scale marks sit where the tip points.
Pure Python: RGBA PNGs written with zlib, shapes supersampled 4 x 4."""
import math, os, struct, zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "data")
SS = 4


def write_png(path, width, height, pixels):
    """pixels: a function (x, y) -> (r, g, b, a)."""
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes(max(0, min(255, int(round(c)))) for c in pixels(x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        f.write(chunk(b"IEND", b""))
    print(path, os.path.getsize(path))


def coverage(x, y, inside):
    hits = 0
    for sy in range(SS):
        for sx in range(SS):
            hits += inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS)
    return hits / (SS * SS)


def rounded_rect(left, top, right, bottom, radius):
    def inside(px, py):
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py, top + radius), bottom - radius)
        return left <= px <= right and top <= py <= bottom and (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
    return inside


def triangle(a, b, c):
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    def inside(px, py):
        p = (px, py)
        d1, d2, d3 = side(a, b, p), side(b, c, p), side(c, a, p)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


#==============================================================================
def readout_panel():
    w, h, radius = 400, 337, 16
    outer = rounded_rect(0, 0, w, h, radius)
    inner = rounded_rect(2, 2, w - 2, h - 2, radius - 2)

    def pixel(x, y):
        if 3 < x < w - 4 and 3 < y < h - 4 and (radius < x < w - radius or radius < y < h - radius):
            a_out = a_in = 1.0     # well inside: no edge to smooth
        else:
            a_out, a_in = coverage(x, y, outer), coverage(x, y, inner)
        shade = 14 + 8 * (1 - y / h)                   # a little lighter at the top
        face = (shade, shade + 1, shade + 3)
        rim = (92, 98, 106)
        rim_part = a_out - a_in
        if a_out == 0:
            return (0, 0, 0, 0)
        colour = [(f * a_in + r * rim_part) / a_out for f, r in zip(face, rim)]
        return (*colour, 255 * a_out)

    write_png(os.path.join(HERE, "ReadoutBG.png"), w, h, pixel)


#==============================================================================
TW, TH = 376, 162
PIVOT = (188.0, 336.0)          # (W / 2, 2 H) of the 384 x 170 readout, less the 4-pixel border


def needle_angle(cents):
    return math.radians(1 - 0.5 * cents)


def polar(radius, cents):
    a = needle_angle(cents)
    return PIVOT[0] - radius * math.sin(a), PIVOT[1] - radius * math.cos(a)


def tuner_dial():
    # Marks every 5 cents from -50 to +50: long ones every 10, the centre one green.
    marks = []
    for cents in range(-50, 51, 5):
        length = 22 if cents == 0 else (16 if cents % 10 == 0 else 9)
        marks.append((cents, 238.0, 238.0 + length, 3.0 if cents == 0 else 2.0))

    arc_inner, arc_outer = 262.0, 265.0
    a_min, a_max = needle_angle(52), needle_angle(-52)

    def in_mark(px, py):
        dx, dy = px - PIVOT[0], PIVOT[1] - py
        r = math.hypot(dx, dy)
        ang = math.atan2(-dx, dy)            # the needle's angle convention: positive leans left
        for cents, r0, r1, width in marks:
            if r0 <= r <= r1 and abs(r * math.sin(ang - needle_angle(cents))) <= width / 2:
                return 1 if cents else 2
        if arc_inner <= r <= arc_outer and a_min <= ang <= a_max:
            return 1
        return 0

    def pixel(x, y):
        if y < 60:
            return (0, 0, 0, 0)
        grey = green = 0
        for sy in range(SS):
            for sx in range(SS):
                kind = in_mark(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS)
                grey += kind == 1
                green += kind == 2
        total = grey + green
        if total == 0:
            return (0, 0, 0, 0)
        colour = [(g * grey + n * green) / total for g, n in zip((200, 204, 210), (40, 220, 70))]
        return (*colour, 255 * total / (SS * SS))

    write_png(os.path.join(HERE, "TunerBG.png"), TW, TH, pixel)


def arrow(name, points, colour):
    inside = triangle(*points)
    xs, ys = [p[0] for p in points], [p[1] for p in points]

    def pixel(x, y):
        if not (min(xs) - 1 <= x <= max(xs) + 1 and min(ys) - 1 <= y <= max(ys) + 1):
            return (0, 0, 0, 0)
        return (*colour, 255 * coverage(x, y, inside))

    write_png(os.path.join(HERE, name), TW, TH, pixel)


def tuner_arrows():
    amber, green = (255, 170, 20), (40, 220, 70)
    # Either side of the deviation number, pointing at the centre.
    left = ((104.0, 14.0), (104.0, 44.0), (134.0, 29.0))
    right = ((272.0, 14.0), (272.0, 44.0), (242.0, 29.0))
    arrow("TunerLeftIndicator.png", left, amber)
    arrow("TunerLeftIndicatorGreen.png", left, green)
    arrow("TunerRightIndicator.png", right, amber)
    arrow("TunerRightIndicatorGreen.png", right, green)


if __name__ == "__main__":
    readout_panel()
    tuner_dial()
    tuner_arrows()
