#!/usr/bin/env bash
# Takes docs/view-channels.png and docs/view-spectrogram.png, README's pictures of the
# spectrum view: the offscreen suite of the view's channels grabs the view with two
# channels of examples/bridge.dat and its spectrogram tab (QWidget::grab, no display).
# Usage: docs/make-view-pictures.sh [BUILD]   (default: build, configured with tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen TAVELO_VIEW_PICTURES="$scratch" "$build/tests/ui/qt/ui_qt_view_channels_test" >/dev/null
for name in view-channels view-spectrogram; do
  convert "$scratch/$name.png" -strip PNG8:"docs/$name.png"
  echo "docs/$name.png: $(stat -c %s "docs/$name.png") bytes"
done
