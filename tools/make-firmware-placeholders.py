#!/usr/bin/env python3
"""Writes the six firmware images the program carries into
resources/data/firmware/.

No real firmware is shipped with this source tree. Each file has the size and
the version the program expects of that image, and its first bytes say that it
is a generated placeholder; the rest is filler from a fixed seed, so running
the script again writes the same bytes. Real devices must never be given these
files.

Run from the repository root:  python3 tools/make-firmware-placeholders.py
"""
import hashlib
import os
import random

# Resource name, version (major * 100 + minor), exact size in bytes.
IMAGES = [
    ("Firmware_RK4.bin", 113, 66884),
    ("Firmware_KVHalcyon_Dongle.bin", 113, 17904),
    ("Firmware_KVBramble_Dongle.bin", 202, 7023),
    ("Firmware_Dongle.bin", 188, 11052),
    ("Firmware_KVHalcyon_Encoder.bin", 162, 33136),
    ("Firmware_Encoder.bin", 282, 49696),
]

OUTPUT_FOLDER = os.path.join("resources", "data", "firmware")


def placeholder(name, version, size):
    header = ("GENERATED PLACEHOLDER, NOT FIRMWARE: %s version %d.%d, %d bytes. "
              "Made by tools/make-firmware-placeholders.py; never send it to a device.\n"
              % (name, version // 100, version % 100, size)).encode("ascii")
    filler = random.Random(name).randbytes(size - len(header))
    return header + filler


def main():
    os.makedirs(OUTPUT_FOLDER, exist_ok=True)

    for name, version, size in IMAGES:
        data = placeholder(name, version, size)
        assert len(data) == size
        with open(os.path.join(OUTPUT_FOLDER, name), "wb") as f:
            f.write(data)
        print("%-32s %6d bytes  version %d  digest %s" % (name, size, version, hashlib.md5(data).hexdigest()))


if __name__ == "__main__":
    main()
