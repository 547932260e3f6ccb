#!/usr/bin/env python3
"""Writes the two 131 x 26 brushed-metal button pictures (RGBA, transparent
rounded corners) used by the dark and light metal button styles."""
import random, struct, zlib, os

W, H, RADIUS = 131, 26, 5

def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))

def coverage(x, y):
    # 4 x 4 supersampled coverage of a rounded rectangle over the whole picture
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            cx = min(max(px, RADIUS), W - RADIUS)
            cy = min(max(py, RADIUS), H - RADIUS)
            inside += (px - cx) ** 2 + (py - cy) ** 2 <= RADIUS ** 2
    return inside / 16

def metal(path, top, bottom, seed):
    rnd = random.Random(seed)
    streaks = [rnd.uniform(-1, 1) for _ in range(H * 4)]
    rows = []
    for y in range(H):
        base = top + (bottom - top) * y / (H - 1)
        row = []
        for x in range(W):
            # horizontal brushing: slow variation along x, fast across y
            grain = streaks[y * 4 + (x // 37) % 4] * 9 + rnd.uniform(-3, 3)
            v = max(0, min(255, int(base + grain)))
            row += [v, v, v, int(round(255 * coverage(x, y)))]
        rows.append(row)
    png(path, rows)

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "data")
metal(os.path.join(here, "ButtonDarkMetal.png"), 106, 38, 1)
metal(os.path.join(here, "ButtonLightMetal.png"), 242, 168, 2)
