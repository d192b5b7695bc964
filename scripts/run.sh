#!/usr/bin/env bash
# Installs the dependencies, builds the plug-ins and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
instrument=build/Zentrova2.vst/Contents/x86_64-linux/Zentrova2.so
# A fresh instance, as a new user meets it: a home of its own, without a
# configuration, so that its programs are the factory's.
fresh_home="$(mktemp -d)"
trap 'rm -rf "$fresh_home"' EXIT
export HOME="$fresh_home" XDG_CONFIG_HOME="$fresh_home/.config" XDG_DATA_HOME="$fresh_home/.local/share" \
  XDG_DATA_DIRS="$fresh_home/share" XDG_CONFIG_DIRS="$fresh_home/etc"
# The main job: the built-in phrase played through the instrument plug-in by
# the command-line host, written to build/phrase.wav.
build/zentrova-host "$instrument" --phrase --out build/phrase.wav
# The same phrase through the first factory program of each bank of the
# default bank, build/factory-NNN-Name.wav (NNN the program number).
rm -f build/factory-*.wav
programs=build/Zentrova2.vst/Contents/Resources/Patches/Instrument/Programs.list
[ -f "$programs" ] || programs=/dev/null
program=0
banks_heard=" "
while IFS= read -r line; do
  case "$line" in '' | '#'*) continue ;; esac
  bank="${line%%/*}"
  if [[ "$banks_heard" != *" $bank/"* ]]; then
    banks_heard+="$bank/ "
    name="$(printf '%03d-%s' "$program" "${line##*/}" | tr ' ' '-')"
    build/zentrova-host "$instrument" --set-program "$program" --phrase --seconds 8 \
      --out "build/factory-$name.wav" | grep '^program'
  fi
  program=$((program + 1))
done < "$programs"
echo "Factory programs played: build/factory-*.wav"
# Then a picture of the instrument's editor, build/editor.png, with the
# fresh instance's first factory program: the editor test host opens the
# editor and photographs it, on a virtual display when there is no display.
printf 'settle\nscreenshot %s/build/editor.png\n' "$PWD" > build/editor-shot.txt
rm -f build/editor.png
editor_shot=(build/zentrova-editor-host "$instrument" --script build/editor-shot.txt --log build/editor-shot.log)
if [ -z "${DISPLAY:-}" ]; then
  editor_shot=(xvfb-run -a -s "-screen 0 1920x1080x24" "${editor_shot[@]}")
fi
# The host ends in failure when the screenshot could not be written.
if "${editor_shot[@]}" && [ -s build/editor.png ]; then
  echo "Editor screenshot: build/editor.png"
else
  echo "No editor screenshot: see build/editor-shot.log" >&2
  exit 1
fi
