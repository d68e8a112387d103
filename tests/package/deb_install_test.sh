#!/usr/bin/env bash
# The Debian package as a person gets it: made with scripts/package.sh, installed with apt into a clean
# Debian 12 root made here, both programs run there (the CLI builds the sample gallery; the desktop
# program starts under Xvfb and is quit from its File menu), then removed, leaving nothing of it.
# Usage: bash deb_install_test.sh SOURCE-DIR WORK-DIR [CMAKE-OPTION...]
# WORK-DIR keeps the release build and the downloaded Debian packages between runs. Skips (77) only
# where the root cannot be made: not root, no namespaces to run it in, no debootstrap, or no Debian
# mirror within reach.
set -euo pipefail
src=$1
work=$2
shift 2
mirror=${FOLIOWEAVE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || skip "making a Debian root (debootstrap, chroot) needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (bash scripts/install-deps.sh test)"
for tool in unshare Xvfb xdotool dpkg-deb; do
  command -v $tool >/dev/null || fail "$tool is not installed (bash scripts/install-deps.sh test)"
done
unshare --mount --pid --fork --kill-child true 2>/dev/null ||
  skip "no private mount and process namespaces here (a container without CAP_SYS_ADMIN), so no root to use"

mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root
xvfb=
app=
cleanup() {
  for pid in $app $xvfb; do
    if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  # The root's mounts live in the namespace of the steps below and end with it; never delete through one.
  if [ -d "$root" ] && ! grep -q " $root/" /proc/self/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT
cleanup

# The package, from a release build of its own.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-8}
deb=$(bash "$src/scripts/package.sh" "$work/build" "$@" 2>"$work/package.log") ||
  { tail -30 "$work/package.log"; fail "scripts/package.sh failed"; }
version=$(sed -nE 's/^project\(Folioweave VERSION ([0-9.]+) .*/\1/p' "$src/CMakeLists.txt")
[ "$(basename "$deb")" = "folioweave_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $deb"

# A minimal Debian 12 with the security and point-release updates, as a person's machine has them.
mkdir -p "$work/debs"
if ! debootstrap --variant=minbase --cache-dir="$work/debs" bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
  if grep -qE "Failed getting release file|Temporary failure resolving|Could not resolve|Connection refused" \
      "$work/debootstrap.log"; then
    skip "no Debian mirror within reach at $mirror"
  fi
  tail -20 "$work/debootstrap.log"
  fail "debootstrap failed"
fi
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
# A mirror in the middle of an update, or a dropped connection, costs a retry rather than the test.
echo 'Acquire::Retries "3";' >"$root/etc/apt/apt.conf.d/80retries"
cp "$deb" "$root/tmp/"
mkdir -p "$root/tmp/sample"
(cd "$src/examples" && git -C "$src" ls-files examples | sed 's|^examples/||' | xargs cp --parents -t "$root/tmp/sample") 2>/dev/null ||
  cp -r "$src/examples/gallery.fwd" "$src/examples/photos" "$root/tmp/sample/"
rm -rf "$root/tmp/sample/photos/thumbs"

# A display for the desktop program; the root's programs reach it through its abstract socket. Another
# X server starting at the same moment may take the number Xvfb chose, so it gets a few tries.
for _ in 1 2 3; do
  : >"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 600); do [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break; sleep 0.1; done
  [ -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && break
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { cat "$work/xvfb.log"; fail "Xvfb does not start"; }
display=:$(cat "$work/display")

# Run a command in the root as its root user, in a private mount and process namespace (which ends
# with the command, mounts and processes alike). apt keeps what it downloads in WORK-DIR.
mkdir -p "$work/archives/partial"
in_root() {
  unshare --mount --pid --fork --kill-child --mount-proc="$root/proc" bash -c \
    'mount --bind "$1" "$2/var/cache/apt/archives" && exec chroot "$2" "${@:3}"' in_root "$work/archives" "$root" \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    DISPLAY="$display" "$@"
}
# The tree as packages leave it: apart from apt's and dpkg's own records, caches, logs and scratch, and
# the backups the account tools keep when a dependency adds and removes a system user.
files() {
  (cd "$root" && find . \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
    -o -path ./root -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache -o -path ./var/log \) \
    -prune -o -print | grep -vxE '\./etc/(passwd|group|shadow|gshadow)-' | sort)
}

in_root apt-get update -q >"$work/apt.log" 2>&1 || { tail "$work/apt.log"; fail "apt-get update in the root"; }
# What a desktop has that reacts to the package: the MIME and menu databases.
in_root apt-get install -y -q --no-install-recommends shared-mime-info desktop-file-utils >>"$work/apt.log" 2>&1 ||
  { tail "$work/apt.log"; fail "installing the desktop databases in the root"; }
files >"$work/before"

# Installed as the README says; without recommended packages, so that Depends alone must suffice.
in_root bash -c 'cd /tmp && apt-get install -y -q --no-install-recommends ./folioweave_*.deb' >>"$work/apt.log" 2>&1 ||
  { tail -20 "$work/apt.log"; fail "apt-get install ./folioweave_*.deb"; }
in_root dpkg -L folioweave >"$work/owned"
for f in /usr/bin/folioweave /usr/bin/folioweave-cli /usr/bin/libfolioweave_sane_manager.so /usr/bin/folioweave-sane-helper \
    /usr/share/man/man1/folioweave-cli.1 /usr/share/bash-completion/completions/folioweave-cli \
    /usr/share/applications/folioweave.desktop /usr/share/mime/packages/folioweave.xml \
    /usr/share/icons/hicolor/48x48/apps/folioweave.png /usr/share/metainfo/org.folioweave.Folioweave.metainfo.xml; do
  grep -qx "$f" "$work/owned" || fail "the package lacks $f"
done
missing=$(in_root ldd /usr/bin/folioweave /usr/bin/folioweave-cli /usr/bin/libfolioweave_sane_manager.so \
  /usr/bin/folioweave-sane-helper | grep "not found" || true)
[ -z "$missing" ] || fail "libraries the package does not bring: $missing"
[ -f "$root/usr/share/mime/application/x-folioweave.xml" ] || fail "the MIME type is not registered"
grep -q folioweave.desktop "$root/usr/share/applications/mimeinfo.cache" || fail "no menu entry for .fwd files"

out=$(in_root folioweave-cli --version) || fail "folioweave-cli --version"
[ "$out" = "folioweave-cli $version" ] || fail "--version says: $out"
# --save keeps where the copied gallery now lies, so that the desktop program opens it unchanged.
out=$(in_root folioweave-cli build /tmp/sample/gallery.fwd --overwrite=all --save 2>&1) || fail "building the sample: $out"
[ -s "$root/tmp/sample/photos/thumbs/gallery_page0.html" ] || fail "no page from the sample: $out"
ls "$root/tmp/sample/photos/thumbs/"*_th.jpg >/dev/null || fail "no thumbnails from the sample"

# The desktop program on the sample gallery (so no splash takes the first key), quit by File > Exit.
in_root folioweave /tmp/sample/gallery.fwd >"$work/desktop.log" 2>&1 &
app=$!
export DISPLAY=$display
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name 'Folioweave' 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  kill -0 $app 2>/dev/null || break
  sleep 0.2
done
[ -n "$window" ] || { cat "$work/desktop.log"; fail "the desktop program shows no window"; }
if [ -n "${FOLIOWEAVE_SCREENSHOTS:-}" ] && command -v import >/dev/null; then
  import -display "$display" -window root "$FOLIOWEAVE_SCREENSHOTS/package_desktop.png" || true
fi
for _ in $(seq 40); do
  kill -0 $app 2>/dev/null || break
  # --sync waits for the focus without a limit of its own.
  timeout 20 xdotool windowfocus --sync "$window" key Escape alt+f x 2>/dev/null || true
  for _ in $(seq 30); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
done
kill -0 $app 2>/dev/null && { cat "$work/desktop.log"; fail "File > Exit did not end the desktop program"; }
status=0; wait $app || status=$?
app=
[ $status = 0 ] || { cat "$work/desktop.log"; fail "the desktop program ended with status $status"; }

# Removed with what it pulled in: nothing of it stays, and the tree is as before.
in_root apt-get purge -y -q folioweave >>"$work/apt.log" 2>&1 || { tail "$work/apt.log"; fail "apt-get purge folioweave"; }
in_root apt-get autoremove --purge -y -q >>"$work/apt.log" 2>&1 || { tail "$work/apt.log"; fail "apt-get autoremove"; }
in_root dpkg -s folioweave >/dev/null 2>&1 && fail "folioweave is still installed"
while IFS= read -r f; do
  [ -e "$root$f" ] && [ ! -d "$root$f" ] && fail "left after removal: $f"
done <"$work/owned"
# The user's settings and the gallery in /tmp are the person's, not the package's.
left=$(cd "$root" && { find . \( -path ./proc -o -path ./tmp -o -path ./root \) -prune -o -iname '*folioweave*' -print
  grep -rlsI folioweave usr etc var/lib --exclude-dir=dpkg --exclude-dir=apt; } || true)
[ -z "$left" ] || fail "left after removal: $left"
files >"$work/after"
diff "$work/before" "$work/after" >"$work/tree.diff" || { cat "$work/tree.diff"; fail "the tree differs after removal"; }
echo "package $(basename "$deb"): installed, used and removed cleanly"
