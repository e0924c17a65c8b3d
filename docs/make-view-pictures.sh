#!/usr/bin/env bash
# Takes docs/view-channels.png, docs/view-spectrogram.png, docs/view-long-accurate.png and
# docs/view-long-legacy.png, README's pictures of the spectrum view: the offscreen suites
# of the view grab it with two channels of examples/bridge.dat, its spectrogram tab, and a
# long two-tone record's two curves (QWidget::grab, no display).
# Usage: docs/make-view-pictures.sh [BUILD]   (default: build, configured with tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen TAVELO_VIEW_PICTURES="$scratch" "$build/tests/ui/qt/ui_qt_view_channels_test" >/dev/null
QT_QPA_PLATFORM=offscreen TAVELO_VIEW_PICTURES="$scratch" "$build/tests/ui/qt/ui_qt_spectrum_view_test" \
  --gtest_filter='SpectrumViewTruth.*' >/dev/null
for name in view-channels view-spectrogram view-long-accurate view-long-legacy; do
  convert "$scratch/$name.png" -strip PNG8:"docs/$name.png"
  echo "docs/$name.png: $(stat -c %s "docs/$name.png") bytes"
done
