#!/usr/bin/env bash
# Regenerates the embedded typefaces from the DejaVu Sans fonts on this
# machine (package fonts-dejavu-core): Book for the regular typeface, Bold for
# the medium one.
set -euo pipefail
cd "$(dirname "$0")/../.."
tool="${1:-build-typeface/make_typeface}"
if [ ! -x "$tool" ]; then
    cmake -S tools/typeface -B build-typeface
    cmake --build build-typeface --target make_typeface -j"$(nproc)"
    tool=build-typeface/make_typeface
fi
fonts=/usr/share/fonts/truetype/dejavu
"$tool" "$fonts/DejaVuSans.ttf" "Korvelline Sans" resources/data/RegularTypeface.bin
"$tool" "$fonts/DejaVuSans-Bold.ttf" "Korvelline Sans Medium" resources/data/MediumTypeface.bin
ls -l resources/data/RegularTypeface.bin resources/data/MediumTypeface.bin
