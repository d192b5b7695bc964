#!/usr/bin/env bash
# `cmake --install` puts both bundles whole under <prefix>/lib/vst, where a
# host loads them: the library in Contents/x86_64-linux, every image of the
# build and the factory patches in Contents/Resources. The editor opened
# from there finds its images, and a fresh instance lists the factory's
# programs, also through a symbolic link to the bundle; installing again
# leaves no factory patch the build no longer has.
#
#   tests/tools/check-install.sh BUILD_FOLDER      (with an X display)
set -u
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
install() {
  if ! output="$(cmake --install "$build" --prefix "$prefix" 2>&1)"; then
    echo "cmake --install failed: $output"
    exit 1
  fi
}
install
failed=0
export HOME="$prefix/home" XDG_CONFIG_HOME="$prefix/home/.config" XDG_DATA_HOME="$prefix/home/.local/share" \
  XDG_DATA_DIRS="$prefix/home/share" XDG_CONFIG_DIRS="$prefix/home/etc"
for name in Zentrova2 Zentrova2FX; do
  bundle="$prefix/lib/vst/$name.vst"
  library="$bundle/Contents/x86_64-linux/$name.so"
  if ! diff <(cd "$build/$name.vst/Contents/Resources" && find . | sort) \
      <(cd "$bundle/Contents/Resources" 2>/dev/null && find . | sort) > /dev/null; then
    echo "$bundle/Contents/Resources does not hold the build's images and factory patches"
    failed=1
  fi
  if ! said="$("$build/zentrova-host" "$library" --no-render 2>&1)" || [[ "$said" != *"\"$name\" by \"Vorlix\""* ]]
  then
    echo "the installed $library does not load: $said"
    failed=1
  fi
  programs="$(find "$build/$name.vst/Contents/Resources/Patches" -maxdepth 2 -name Programs.list | head -n 1)"
  if [ -n "$programs" ]; then
    first="$(grep -v '^#' "$programs" | grep -m 1 . | sed 's#.*/##' | cut -c 1-23)"
    mkdir -p "$prefix/links"
    ln -s "$bundle" "$prefix/links/$name.vst"
    for reached in "$library" "$prefix/links/$name.vst/Contents/x86_64-linux/$name.so"; do
      rm -rf "$prefix/home"
      if ! said="$("$build/zentrova-host" "$reached" --no-render --list-programs 2>&1)" ||
          [[ "$said" != *$'\n   0  '"$first"$'\n'* ]]; then
        echo "a fresh instance of $reached lists no factory program \"$first\": $said"
        failed=1
      fi
    done
  fi
  printf 'wait 500\nscreenshot %s\n' "$prefix/$name.png" > "$prefix/script.txt"
  if ! said="$("$build/zentrova-editor-host" "$library" --script "$prefix/script.txt" --seconds 30 2>&1)" ||
      [[ "$said" == *"no images"* ]] || [ ! -s "$prefix/$name.png" ]; then
    echo "the installed $library opens no editor drawn from its images: $said"
    failed=1
  fi
done
# A factory patch an older install left behind goes with the next install.
stale="$prefix/lib/vst/Zentrova2.vst/Contents/Resources/Patches/Instrument/Gone/Stale.fxp"
mkdir -p "$(dirname "$stale")" && touch "$stale"
install
if [ -e "$stale" ]; then
  echo "installing again keeps $stale"
  failed=1
fi
exit "$failed"
