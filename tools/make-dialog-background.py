#!/usr/bin/env python3
"""Writes the 1080 x 675 background picture of the dialog windows
(resources/data/DialogBackground.jpg): a dark slate field lit from the upper
left, with faint diagonal strokes and a fine grain so that stretched copies
still read as a surface. Needs ImageMagick's convert for the JPEG step."""
import math, os, random, subprocess, tempfile

W, H = 1080, 675
OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "data", "DialogBackground.jpg")

def pixel(x, y, rnd):
    # soft light from the upper left, fading to near black at the far corner
    d = math.hypot(x - 0.22 * W, y - 0.10 * H) / math.hypot(W, H)
    light = max(0.0, 1.0 - 1.35 * d)
    r, g, b = 16 + 40 * light, 20 + 46 * light, 28 + 60 * light
    # faint diagonal strokes, a little brighter where the light falls
    stripe = 0.5 + 0.5 * math.sin((x + 1.7 * y) / 9.0)
    stripe = stripe ** 12 * (3 + 7 * light)
    grain = rnd.uniform(-2.5, 2.5)
    v = [r + stripe + grain, g + stripe + grain, b + 1.2 * stripe + grain]
    return bytes(max(0, min(255, int(c))) for c in v)

def main():
    rnd = random.Random(1080675)
    header = b"P6\n%d %d\n255\n" % (W, H)
    body = b"".join(pixel(x, y, rnd) for y in range(H) for x in range(W))
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(header + body)
        ppm = f.name
    try:
        subprocess.run(["convert", ppm, "-quality", "92", "-sampling-factor", "4:4:4", OUT], check=True)
    finally:
        os.unlink(ppm)
    print(OUT, os.path.getsize(OUT))

if __name__ == "__main__":
    main()
