#!/usr/bin/env bash
# `cmake --install` puts the program, its menu entry, its icons, the project file's MIME type and the
# AppStream metainfo in place. Usage: bash install_test.sh CMAKE BUILD-DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/folioweave bin/folioweave-cli share/applications/folioweave.desktop \
    share/icons/hicolor/scalable/apps/folioweave.svg \
    share/icons/hicolor/scalable/mimetypes/application-x-folioweave.svg share/mime/packages/folioweave.xml \
    share/icons/hicolor/16x16/apps/folioweave.png share/icons/hicolor/128x128/apps/folioweave.png \
    share/metainfo/org.folioweave.Folioweave.metainfo.xml; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
desktop=$prefix/share/applications/folioweave.desktop
grep -qx 'Exec=folioweave %f' "$desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-folioweave;' "$desktop" || fail "MimeType line"
grep -q '<glob pattern="\*.fwd"/>' "$prefix/share/mime/packages/folioweave.xml" || fail "glob"
grep -q 'type="application/x-folioweave"' "$prefix/share/mime/packages/folioweave.xml" || fail "type"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
echo "desktop files: ok"
