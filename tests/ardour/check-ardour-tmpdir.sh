#!/usr/bin/env bash
# The Ardour check makes its work folder in TMPDIR: pointed at a folder that
# does not exist, it must fail at once naming it. A stand-in ardour7-lua
# first on the PATH keeps it from skipping where Ardour is not installed and
# from running Ardour where it is.
#
#   tests/ardour/check-ardour-tmpdir.sh SOURCE_FOLDER
set -u
root="$1"
stand_in="$(mktemp -d)"
trap 'rm -rf "$stand_in"' EXIT
printf '#!/bin/sh\necho "ardour reached"\nexit 99\n' > "$stand_in/ardour7-lua"
chmod +x "$stand_in/ardour7-lua"
mkdir "$stand_in/build"
missing="$stand_in/no-such-folder"
output="$(PATH="$stand_in:$PATH" TMPDIR="$missing" "$root/tests/ardour/check-ardour-session.sh" "$stand_in/build" 2>&1)"
code=$?
if [ "$code" -eq 0 ] || [[ "$output" != *"$missing/zentrova-ardour-"* ]]; then
  echo "TMPDIR=$missing check-ardour-session.sh: exit $code, said: $output"
  exit 1
fi
