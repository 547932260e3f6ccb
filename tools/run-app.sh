#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program (under a virtual
# display when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
app="build/src/Korvelline Utility"
if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
else
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
fi
