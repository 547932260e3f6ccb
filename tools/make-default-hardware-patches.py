#!/usr/bin/env python3
"""Writes resources/data/DefaultHardwarePatches.csv: the 240 hardware patches
the factory reset puts back, in the comma-separated form of the hardware patch
export (header line, then one line per hardware slot, CR LF after every line,
no quotes).

Run from the repository root:  python3 tools/make-default-hardware-patches.py
"""
import os

SOUND_SUFFIXES = ["Program:", "Bank LSB:", "Bank MSB:", "Quantize Mode:", "Transpose:",
                  "Volume:", "Dynamics Sens:", "Dynamics Offs:", "Reverb:"]
SOUND_PREFIXES = ["Sound1", "Sound2", "Sound3", "Sound4", "Hold"]

SLOTS = 240
BASIC_MODE_LINE = 240
MONO_LINES = {3, 4} | set(range(129, 240))

# Lines whose first sound triggers instead of quantizing automatically and
# bends two semitones rather than an octave.
TRIGGER_LINES = {1, 3, BASIC_MODE_LINE}

# The factory table gives this one line a program number that does not follow
# the rule of the others; it is kept as the hardware ships it.
PROGRAM_EXCEPTIONS = {147: 20}


def header():
    labels = ["Patch No:", "Patch Name:", "Patch Hold Mode:", "Patch Split Low:", "Patch Split High:",
              "Patch Arp. Mode:", "Patch Arp. Speed:", "Patch Arp. Length:", "Patch Pick Sens.:"]
    for prefix in SOUND_PREFIXES:
        labels += [prefix + " " + suffix for suffix in SOUND_SUFFIXES]
    labels.append("Mono/Poly:")
    labels += [prefix + " Enable:" for prefix in SOUND_PREFIXES]
    labels.append("Bend Range:")
    return labels


def name_number(k):
    return k - 128 if k > 128 else k


def name(k):
    if k == BASIC_MODE_LINE:
        return "Basic Mode Settings"
    kind = "Mono" if k in MONO_LINES else "Poly"
    return "%s Program %d" % (kind, name_number(k))


def sound1_program(k):
    if k == BASIC_MODE_LINE:
        return 0
    return PROGRAM_EXCEPTIONS.get(k, name_number(k) - 1)


def sound_block(program, quantize):
    return [str(program), "0", "0", quantize, "0", "off", "10", "0", "off"]


def line(k):
    cells = [str(k), name(k), "SUSTAIN", "216", "223", "SEQUENTIAL", "120", "60", "P5"]
    cells += sound_block(sound1_program(k), "Trigger" if k in TRIGGER_LINES else "Auto")
    for _ in range(4):
        cells += sound_block(0, "Auto")
    cells.append("0" if k in MONO_LINES else "1")
    cells += ["On", "Off", "Off", "Off", "Off"]
    cells.append("2" if k in TRIGGER_LINES else "12")
    assert len(cells) == 61
    return cells


def main():
    rows = [header()] + [line(k) for k in range(1, SLOTS + 1)]
    text = "".join(",".join(cells) + "\r\n" for cells in rows)
    path = os.path.join("resources", "data", "DefaultHardwarePatches.csv")
    with open(path, "wb") as f:
        f.write(text.encode("ascii"))
    print("%s: %d bytes" % (path, len(text)))


if __name__ == "__main__":
    main()
