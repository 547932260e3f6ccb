#!/usr/bin/env python3
"""Writes the 738 x 492 background picture of the about box
(resources/data/AboutBackground.png): a deep blue-black field lit from the
left, six guitar strings running across it with a soft glow where they are
plucked, and the program's name at the upper left. The box draws it at 1/1.2
of its size and covers the right-hand part with its black text panel, so
nothing that matters lies there. Needs ImageMagick's convert (with the
DejaVu fonts) for the lettering and the PNG step."""
import math, os, random, subprocess, tempfile

W, H = 738, 492
OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "data", "AboutBackground.png")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_LIGHT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# The strings: heights at the left and right edges; they fan out slightly.
STRINGS = [(300 + i * 22, 262 + i * 36) for i in range(6)]

def pixel(x, y, rnd):
    d = math.hypot(x - 0.12 * W, y - 0.55 * H) / math.hypot(W, H)
    light = max(0.0, 1.0 - 1.6 * d)
    r, g, b = 6 + 18 * light, 10 + 30 * light, 18 + 52 * light

    for i, (left, right) in enumerate(STRINGS):
        sy = left + (right - left) * x / W
        dist = abs(y - sy)
        width = 0.6 + i * 0.25                       # the low strings are thicker
        core = max(0.0, 1.0 - dist / width)
        # the glow is brightest where the strings are plucked, a third of the way in
        pluck = math.exp(-((x - 0.3 * W) / (0.22 * W)) ** 2)
        glow = math.exp(-(dist / (3.0 + 5.0 * pluck)) ** 2) * (0.25 + 0.75 * pluck)
        r += 150 * core + 10 * glow
        g += 160 * core + 90 * glow
        b += 170 * core + 160 * glow

    grain = rnd.uniform(-2.0, 2.0)
    return bytes(max(0, min(255, int(c + grain))) for c in (r, g, b))

def main():
    rnd = random.Random(738492)
    header = b"P6\n%d %d\n255\n" % (W, H)
    body = b"".join(pixel(x, y, rnd) for y in range(H) for x in range(W))
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(header + body)
        ppm = f.name
    try:
        subprocess.run(["convert", ppm,
                        "-font", FONT, "-pointsize", "46", "-fill", "#d3d3d3",
                        "-annotate", "+34+112", "KORVELLINE",
                        "-font", FONT_LIGHT, "-pointsize", "22", "-fill", "#00aeff",
                        "-annotate", "+38+148", "Guitar to MIDI Utility",
                        "-strip", "-define", "png:color-type=2", OUT], check=True)
    finally:
        os.unlink(ppm)
    print(OUT, os.path.getsize(OUT))

if __name__ == "__main__":
    main()
