#!/usr/bin/env bash
# Starts the program on a virtual display and saves a PNG of each of its
# windows: the splash, the main window, and the in-use notice that a second
# copy shows while the first runs. Then the live interface against the
# simulated hardware: the main window in each overlay state (no controller,
# linked, initialising, About, resized) and the panel frame with its live
# status (fetching, MIDI light and battery, low battery), and the output,
# input, tuner (a little flat, in tune) and settings panels filled from the
# simulated receiver. Last, each view of the view harness (views that the
# program does not open from start-up), as view-<name>.png; the table at the
# end of tests/support/ViewHarness.cpp names them, each with what it shows
# (the controller debugger after a send and the controller's answer;
# view-plugin-strips.png: the instrument and effect strips of a current
# patch beside the master strip, the strip of a missing plug-in caught in
# the red phase of its blinking;
# view-rk4-configuration.png: the RK-4 configuration view connected to the
# simulated RK-4, its boxes filled from the RK-4's report;
# the about box connected in service mode, and its radio channel
# dialog; the patch sync, difference and properties views over hardware
# patches that differ from the simulated device's copies; the fretboard in
# each style with the splits shown and finger markers and level lights from
# the simulated guitar's notes, and a column of sound-slot buttons; the plug-in
# manager after a real scan, with the test instruments and a junk module in
# red, and its scan folder question over it; the performance
# view connected to the simulated controller and RK-4 on a patch holding the
# test synth, its plug-in strips and fretboard, again with its progress
# alert half way, and with its Window menu open; the preferences
# with their Debug menu, filled from the simulated receiver's global settings; the patch list box
# base over the master list with its current row marked, beside the user
# patches, and the "New Song" and "Save User Patch" dialogs over them;
# view-save-as-new-patch.png: the performance view with "Save As New Patch"
# opened by its key over the current hardware patch (a full list: "Save"
# waits for a chosen slot); view-rename-patches-in-set.png: the set
# renamer with its "[n]" pattern; view-performance-song.png: the
# performance view on a song entry, its patch readout in the right panel;
# view-patch-readout.png: the patch readout alone on that entry, at the
# right panel's size and at the panel picture's width; the encoder
# parameters of sound 1 and the pedal, connected, and covered by the grey-out
# while the simulator is silent; sound 1's plug-in window with its parameters
# beside the hardware synth's editor;
# view-song-lists.png: the factory patches beside the current song with
# its slot numbers and "Remove Patch"; view-songs.png and view-patches.png:
# the songs window and the patches window as the performance view's "Songs"
# and "Software Patches" commands open them over the view, with the small
# library in the store and its song "Live Set" current;
# view-library-trees.png: the songs tree with its two songs and buttons beside
# the library tree with the factory library and one installed library, opened
# at its current patch;
# view-drag-copy-lists.png: the user patches beside the hardware patch list,
# connected to the simulated controller, a user patch hovering over slot 17;
# view-drag-copy-lists-disconnected.png: the same without the controller, the
# hardware list greyed;
# view-patch-manager.png: the hardware patch manager as Ctrl+1 opens it over
# the connected view, the libraries, the user patches and the 240 hardware
# patches side by side under the current patch's large name).
#   bash tools/screenshot.sh [output folder]     (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
app="$PWD/build/src/Korvelline Utility"
shots="$PWD/build/tests/support/liveshots/kv_live_shots"
views="$PWD/build/tests/support/viewharness/kv_view_harness"
out="${1:-build/screenshots}"
mkdir -p "$out"
[ -x "$app" ] || { echo "build the program first (tools/build.sh)" >&2; exit 1; }
[ -x "$shots" ] || { echo "build kv_live_shots first (tools/build.sh)" >&2; exit 1; }
[ -x "$views" ] || { echo "build kv_view_harness first (tools/build.sh)" >&2; exit 1; }

display=":$(( RANDOM % 500 + 200 ))"
data_root="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$data_root"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display" KORVELLINE_DATA_ROOT="$data_root"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# The id of the newest mapped top-level window of the given size ("WxH").
window_of_size() {
    xwininfo -root -children | awk -v size="$1" '$0 ~ " "size"\\+" { id = $1 } END { print id }'
}

shoot() {   # name, window size
    local id=""
    for _ in $(seq 60); do
        id="$(window_of_size "$2")"
        [ -n "$id" ] && break
        sleep 0.1
    done
    if [ -z "$id" ]; then echo "no $2 window for $1" >&2; return 1; fi
    sleep 0.3
    xwd -silent -id "$id" > "$out/$1.xwd"
    convert "xwd:$out/$1.xwd" "png:$out/$1.png" && rm -f "$out/$1.xwd"
    echo "$out/$1.png"
}

"$app" & pids+=($!); apps=($!)
shoot splash 440x800
sleep 1.5
shoot main-window 440x822

"$app" & pids+=($!); apps+=($!)
sleep 1.5
shoot in-use-notice 300x174

"$shots" "$out"

# The harness's processor takes the instance lock: the programs go first.
for p in "${apps[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done

# Each harness view in a process of its own, with its own fresh data root.
for view in $("$views" --list); do
    "$views" "$view" --shot "$out/view-$view.png"
done
