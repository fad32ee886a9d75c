#!/usr/bin/env bash
# Sets up, builds and starts Varnaline from the repository root (data in ./mdata).
# Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/varnaline
fi
exec ./build/varnaline
