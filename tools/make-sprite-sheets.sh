#!/usr/bin/env bash
# Draws the program's packed pictures with ImageMagick and writes them with
# their frame lists into resources/data:
#   PerformanceFrames.png (2048 x 512) + PerformanceFrames.xml  (host views)
#   FretboardFrames.png   (2048 x 1024) + FretboardFrames.xml   (fretboard)
#   FaderCap.png          (32 x 51)                              (fader thumb)
# Every picture is our own drawing: gradients, rims, grain and lettering in
# DejaVu Sans.
#   bash tools/make-sprite-sheets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/data
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
font=DejaVu-Sans-Bold

# --- the fader cap: a dark rounded cap with grooves and a white centre line
convert -size 32x51 xc:none \
    -fill '#000000a0' -draw "roundrectangle 4,3 30,50 5,5" -blur 0x1 \
    \( -size 26x47 gradient:'#5a5a5a'-'#1c1c1c' \
       \( -size 26x47 xc:black -fill white -draw "roundrectangle 0,0 25,46 5,5" \) \
       -alpha off -compose copy_opacity -composite \) \
    -geometry +3+1 -compose over -composite \
    -fill none -stroke '#8a8a8a' -strokewidth 1 -draw "roundrectangle 3.5,1.5 28.5,47.5 5,5" \
    -stroke '#151515' -draw "line 6,9 26,9" -draw "line 6,14 26,14" -draw "line 6,19 26,19" \
                      -draw "line 6,30 26,30" -draw "line 6,35 26,35" -draw "line 6,40 26,40" \
    -stroke '#707070' -draw "line 6,10 26,10" -draw "line 6,15 26,15" -draw "line 6,20 26,20" \
                      -draw "line 6,31 26,31" -draw "line 6,36 26,36" -draw "line 6,41 26,41" \
    -stroke '#f0f0f0' -strokewidth 2 -draw "line 5,24.5 27,24.5" \
    -depth 8 -define png:color-type=6 "$out/FaderCap.png"

# --- host sprites
meter_well() {   # width height file: a recessed dark well with a bevelled rim
    local w=$1 h=$2
    convert -size "${w}x${h}" xc:none \
        \( -size "$((w - 2))x$((h - 2))" gradient:'#0b0b0b'-'#1e1e1e' \) -geometry +1+1 -composite \
        -fill none -stroke '#000000' -strokewidth 1 -draw "roundrectangle 0.5,0.5 $((w - 1)).5,$((h - 1)).5 3,3" \
        -stroke '#5c5c5c' -draw "line 2,$((h - 1)) $((w - 2)),$((h - 1))" -draw "line $((w - 1)),3 $((w - 1)),$((h - 2))" \
        -stroke '#050505' -draw "line 2,1 $((w - 3)),1" -draw "line 1,2 1,$((h - 3))" \
        -depth 8 -define png:color-type=6 "$3"
}
glare() {   # width height file: a soft light sheen fading downwards
    convert -size "$1x$2" gradient:'#ffffff38'-'#ffffff00' \
        \( -size "$1x$2" xc:black -fill white -draw "polygon 0,0 $1,0 $1,$(($2 / 3)) 0,$(($2 * 2 / 3))" -blur 0x6 \) \
        -compose multiply -channel A -composite +channel -depth 8 -define png:color-type=6 "$3"
}

meter_well 32 283 "$tmp/meter.png"
meter_well 32 171 "$tmp/metersmall.png"
glare 392 304 "$tmp/readoutglare.png"
glare 28 233 "$tmp/meterglare.png"
glare 28 105 "$tmp/metersmallglare.png"

convert -size 1080x7 xc:none -fill '#0a0a0a' -draw "rectangle 0,1 1079,3" \
    -fill '#000000' -draw "rectangle 0,2 1079,2" -fill '#5a5a5a' -draw "rectangle 0,4 1079,4" \
    -fill '#6e6e6e80' -draw "rectangle 0,5 1079,5" -fill '#2a2a2a' -draw "rectangle 0,0 1079,0" \
    -depth 8 -define png:color-type=6 "$tmp/groove.png"

convert -size 246x37 xc:none \
    -fill '#00aeff' -draw "polygon 4,30 18,4 32,30 18,22" \
    -font "$font" -pointsize 26 -fill '#1a1a1a' -annotate +45+30 'QUILLON' \
    -fill '#e6e6e6' -annotate +44+29 'QUILLON' \
    -depth 8 -define png:color-type=6 "$tmp/quillon.png"

convert -size 126x65 xc:none \
    -fill none -stroke '#00aeff' -strokewidth 3 -draw "circle 63,22 63,6" \
    -stroke '#d3d3d3' -strokewidth 2 -draw "line 55,12 55,32" -draw "line 56,22 70,12" -draw "line 59,20 70,32" \
    -stroke none -font "$font" -pointsize 15 -fill '#d3d3d3' -gravity south -annotate +0+4 'KORVELLINE' \
    -depth 8 -define png:color-type=6 "$tmp/korvelline.png"

convert -size 2048x512 xc:none \
    "$tmp/readoutglare.png" -geometry +2+2 -composite \
    "$tmp/meter.png" -geometry +396+2 -composite \
    "$tmp/meterglare.png" -geometry +430+2 -composite \
    "$tmp/metersmall.png" -geometry +2+311 -composite \
    "$tmp/metersmallglare.png" -geometry +36+311 -composite \
    "$tmp/quillon.png" -geometry +66+311 -composite \
    "$tmp/groove.png" -geometry +2+484 -composite \
    "$tmp/korvelline.png" -geometry +36+414 -composite \
    -depth 8 -define png:color-type=6 "$out/PerformanceFrames.png"

cat > "$out/PerformanceFrames.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="PerformanceFrames.png" width="2048" height="512">
    <sprite n="ReadoutBGGlare" x="2" y="2" w="392" h="304" oX="2" oY="2" oW="392" oH="304"/>
    <sprite n="StripMeterBG" x="396" y="2" w="32" h="283"/>
    <sprite n="StripMeterBGGlare" x="430" y="2" w="28" h="233" oX="2" oY="2" oW="32" oH="283"/>
    <sprite n="StripMeterBGSmall" x="2" y="311" w="32" h="171"/>
    <sprite n="StripMeterBGSmallGlare" x="36" y="311" w="28" h="105" oX="1" oY="2" oW="32" oH="171"/>
    <sprite n="quillonlogo" x="66" y="311" w="246" h="37" oX="891" oY="50" oW="1080" oH="675"/>
    <sprite n="recessedgroove" x="2" y="484" w="1080" h="7" oX="0" oY="97" oW="1080" oH="675"/>
    <sprite n="korvellinelogo" x="36" y="414" w="126" h="65" oX="475" oY="378" oW="1080" oH="675"/>
</TextureAtlas>
XML

# --- fretboard sprites: three necks and the frets with strings, on the
# fretboard's own geometry (component pixels of a 1080 x 230 neck): the nut
# at x 45, wires 1..22 up to 981, the neck's end at 997, and the strings 15
# pixels above the lines 44, 75, 106, 137, 167, 197 where the finger markers
# and level lights sit.
frets() {   # the x of wires 1..22
    echo 114 183 248 310 368 423 477 524 569 613 656 693 729 764 797 828 857 885 911 936 959 981
}
neck() {   # file height light dark dot-colour
    local file=$1 h=$2
    convert -size "1080x$h" gradient:"$3"-"$4" \
        \( -size "36x$h" xc:gray50 +noise Gaussian -colorspace gray -level 30%,70% -resize "1080x$h!" -blur 0x0.6 \) \
        -compose overlay -composite \
        -fill '#00000040' -draw "rectangle 0,0 1079,2" -draw "rectangle 0,$((h - 3)) 1079,$((h - 1))" \
        -fill "$5" -draw "$(dots "$h")" \
        -depth 8 -define png:color-type=6 "$file"
}
dots() {   # inlays in the spaces of frets 3, 5, 7, 9, 15, 17, 19, 21 and a pair at 12
    local h=$1 f=(45 $(frets)) d=""
    for i in 3 5 7 9 15 17 19 21; do
        local x=$(( (f[i - 1] + f[i]) / 2 ))
        d="$d circle $x,$((h / 2)) $((x + 7)),$((h / 2))"
    done
    local x=$(( (f[11] + f[12]) / 2 ))
    echo "$d circle $x,$((h / 3)) $((x + 7)),$((h / 3)) circle $x,$((h * 2 / 3)) $((x + 7)),$((h * 2 / 3))"
}
neck "$tmp/maple.png" 230 '#e9c98f' '#c99a58' '#1b1b1b'
neck "$tmp/rosewood.png" 230 '#5a3520' '#2e190d' '#e8e2d2'
neck "$tmp/lespaul.png" 224 '#3a2214' '#1c0f07' '#f2ecd8'
# the third neck has a cream binding along both edges
convert "$tmp/lespaul.png" -fill '#efe6cc' -draw "rectangle 0,0 1079,3" -draw "rectangle 0,220 1079,223" \
    -depth 8 -define png:color-type=6 "$tmp/lespaul.png"

# The sprite starts 15 pixels down the neck: the strings lie at 14..167 in it.
fretdraw=""
for x in $(frets); do
    fretdraw="$fretdraw line $x,0 $x,179"
done
stringdraw=""
i=0
for y in 14 45 76 107 137 167; do
    stringdraw="$stringdraw rectangle 0,$y 997,$(( y + 1 + i / 2 ))"
    i=$(( i + 1 ))
done
convert -size 1080x180 xc:none \
    -stroke '#00000080' -strokewidth 5 -draw "$fretdraw" \
    -stroke '#b8b8b8' -strokewidth 3 -draw "$fretdraw" \
    -stroke '#f4f4f4' -strokewidth 1 -draw "$fretdraw" \
    -stroke none -fill '#ece3c8' -draw "rectangle 40,0 47,179" \
    -fill '#00000070' -draw "$stringdraw" \
    \( -size 1080x180 xc:none -fill '#d9d9d9' -draw "$stringdraw" \) -geometry +0-2 -composite \
    -fill '#202020' -draw "rectangle 994,4 1000,175" \
    -depth 8 -define png:color-type=6 "$tmp/strings.png"

convert -size 2048x1024 xc:none \
    "$tmp/maple.png" -geometry +2+2 -composite \
    "$tmp/rosewood.png" -geometry +2+234 -composite \
    "$tmp/lespaul.png" -geometry +2+466 -composite \
    "$tmp/strings.png" -geometry +2+692 -composite \
    -depth 8 -define png:color-type=6 "$out/FretboardFrames.png"

cat > "$out/FretboardFrames.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="FretboardFrames.png" width="2048" height="1024">
    <sprite n="FretboardFretsAndStrings" x="2" y="692" w="1080" h="180" oX="0" oY="15" oW="1080" oH="230"/>
    <sprite n="FretboardNeck" x="2" y="234" w="1080" h="230"/>
    <sprite n="LesPaulNeck" x="2" y="466" w="1080" h="224" oX="0" oY="6" oW="1080" oH="230"/>
    <sprite n="MapleNeck" x="2" y="2" w="1080" h="230"/>
</TextureAtlas>
XML

ls -l "$out"/FaderCap.png "$out"/PerformanceFrames.* "$out"/FretboardFrames.*
