#!/usr/bin/env bash
# Installs the Debian packages Folioweave needs that are missing. Quick when all are there.
#   install-deps.sh build   compiler, CMake, libjpeg, libexif, Qt 6 Widgets, CLI11, SANE, the picture
#                           codecs (libpng, libwebp, libtiff, libheif), Little CMS and Exiv2
#   install-deps.sh test    the above, GoogleTest, the outside tools the tests compare against (groff and
#                           col for the manual page, desktop-file-validate for the menu entry), and an
#                           X server (Xvfb, xdotool) for driving the desktop program; appstreamcli for
#                           the metainfo, and the package profile with debootstrap for the package test
#   install-deps.sh bench   the above and Google Benchmark
#   install-deps.sh compare the bench packages and the peer tools bench/compare.sh measures against
#   install-deps.sh package the build packages and what cpack needs for a .deb (dpkg-shlibdeps, fakeroot,
#                           file)
set -euo pipefail

profile=${1:-build}
packages=(build-essential cmake ninja-build pkg-config libjpeg62-turbo-dev libexif-dev qt6-base-dev libcli11-dev)
packages+=(libsane-dev)  # the scanner's manager library
# The picture formats beyond JPEG and BMP, colour profiles and captions from metadata; libheif decodes
# HEIC with libde265 and AVIF with dav1d, which Debian's libheif1 brings along.
packages+=(zlib1g-dev libpng-dev libwebp-dev libtiff-dev libheif-dev liblcms2-dev libexiv2-dev)
case "$profile" in
  build) ;;
  test) packages+=(googletest libgtest-dev libgmock-dev imagemagick tidy chromium chromium-driver
                   webp libtiff-tools libheif-examples exiv2 libimage-exiftool-perl
                   python3 python3-selenium groff-base bsdextrautils desktop-file-utils
                   xvfb xauth xdotool appstream dpkg-dev fakeroot file debootstrap) ;;
  package) packages+=(dpkg-dev fakeroot file) ;;
  bench) packages+=(libbenchmark-dev) ;;
  compare) packages+=(libbenchmark-dev libjpeg-turbo-progs libvips-tools imagemagick time) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 build|test|package|bench|compare|fuzz" >&2; exit 2 ;;
esac
# SANE's test backend and scanimage, which the scanner tests scan with and compare against.
if [ "$profile" = test ]; then packages+=(libsane1 sane-utils); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
