#!/bin/sh
# Installs the built game into a temporary prefix and runs the installed program as a player's
# machine would: its version, its content found under the prefix (not the source tree), its desktop
# entry and icons in their XDG places, and a few seconds of headless play saving into a data folder.
#   install_test.sh BUILD_DIR
set -eu
BUILD="$1"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$TMP/prefix" >"$TMP/install.log" 2>&1 || { cat "$TMP/install.log"; fail "cmake --install failed"; }
P="$TMP/prefix"
for f in bin/gatecrash share/applications/gatecrash.desktop share/icons/hicolor/192x192/apps/gatecrash.png \
         share/icons/hicolor/512x512/apps/gatecrash.png share/gatecrash/content/Scenes/0.StartScene.json \
         share/gatecrash/content/Sounds/Music1.ogg; do
  [ -f "$P/$f" ] || fail "no $f in the prefix"
done
[ -x "$P/bin/gatecrash" ] || fail "bin/gatecrash is not executable"
grep -q '^Exec=gatecrash$' "$P/share/applications/gatecrash.desktop" || fail "the desktop entry does not start gatecrash"
grep -q '^Icon=gatecrash$' "$P/share/applications/gatecrash.desktop" || fail "the desktop entry names no icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$P/share/applications/gatecrash.desktop" || fail "the desktop entry is not valid"
fi

# From somewhere else, with no hint where the content is: the program finds its own.
cd "$TMP"
unset GATECRASH_CONTENT
VERSION="$("$P/bin/gatecrash" --version)" || fail "--version failed"
echo "$VERSION" | head -n 1 | grep -Eq '^gatecrash [0-9]+\.[0-9]+\.[0-9]+ \(.+\)$' || fail "--version printed: $VERSION"
echo "$VERSION" | grep -qx "content: $P/share/gatecrash/content" || fail "the installed game reads its content elsewhere: $VERSION"

mkdir -p "$TMP/data"
SDL_AUDIODRIVER=dummy "$P/bin/gatecrash" --headless --autoplay --seconds 20 --seed 5 --data-dir "$TMP/data" \
  >"$TMP/run.log" 2>&1 || { tail -n 20 "$TMP/run.log"; fail "the installed game did not run"; }
grep -qi "error" "$TMP/run.log" && { grep -i error "$TMP/run.log" | head -n 5; fail "the installed game logged errors"; }
[ -n "$(ls -A "$TMP/data")" ] || fail "the installed game saved nothing in its data folder"
echo "install test: installed into a temporary prefix, found its content and played headless"
