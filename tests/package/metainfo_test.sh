#!/usr/bin/env bash
# The AppStream metainfo: valid for appstreamcli, its newest release the version in CMakeLists.txt, and
# naming the menu entry and the MIME type that the package installs.
# Usage: bash metainfo_test.sh SOURCE-DIR
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (bash scripts/install-deps.sh test)"
metainfo=$src/data/org.folioweave.Folioweave.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

version=$(sed -nE 's/^project\(Folioweave VERSION ([0-9.]+) .*/\1/p' "$src/CMakeLists.txt")
newest=$(grep -m1 -oE '<release version="[^"]+"' "$metainfo" | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release $newest, but the program is $version: add a <release>"
launchable=$(sed -nE 's|.*<launchable type="desktop-id">([^<]+)</launchable>.*|\1|p' "$metainfo")
[ -f "$src/data/$launchable" ] || fail "launchable $launchable is not in data/"
type=$(sed -nE 's|.*<mime-type type="([^"]+)".*|\1|p' "$src/data/folioweave-mime.xml")
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"
echo "metainfo: ok"
