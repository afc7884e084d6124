# SPDX-License-Identifier: MIT
# Sourced by the rounds of tests/cross/: what a round for a foreign Debian
# architecture needs installed, as root or through sudo, after adding the
# architecture to dpkg.
#   install_foreign ARCH PACKAGE...
# The libraries both architectures share (libc6, libstdc++6, zlib1g, libc6-dev) are
# asked for at the build machine's version: Multi-Arch: same wants one.
# Where no one can install, or the archive has no packages of ARCH, it says
# so, takes the architecture back out if it added it, and exits the round
# with success.
have_package() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *"install ok installed"* ]]; }

# The packages PACKAGE... of ARCH unpacked into DIR, not installed: for a
# library whose -dev package of ARCH cannot be installed beside the build
# machine's (zlib1g-dev of s390x wants libc6-dev of s390x, and that a
# linux-libc-dev of s390x at the build machine's version, which the archive
# may not have).  Fails where apt cannot download them.
unpack_foreign() {
  local arch=$1 dir=$2 package deb
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir/debs"
  for package in "$@"; do
    (cd "$dir/debs" && apt-get download -qq "$package:$arch" >/dev/null 2>&1) || return 1
  done
  for deb in "$dir"/debs/*.deb; do
    dpkg-deb -x "$deb" "$dir"
  done
}

install_foreign() {
  local arch=$1 package
  shift
  local need=()
  # The build machine's package by its architecture: with more than one
  # architecture installed, the bare name gives one version per each.  A
  # package of ARCH whose build machine's one is installed is asked for at
  # that one's version, which Multi-Arch: same wants (zlib1g-dev, say, where
  # the archive has a newer one than the machine).
  local native version
  native=$(dpkg --print-architecture)
  for package in "$@"; do
    have_package "$package" && continue
    version=
    if [[ $package == *":$arch" ]] && have_package "${package%:*}:$native"; then
      version=$(dpkg-query -W -f='${Version}' "${package%:*}:$native")
    fi
    need+=("$package${version:+=$version}")
  done
  # zlib1g-dev of ARCH brings zlib1g and libc6-dev of ARCH, which must be
  # at the build machine's versions too.
  local shared=(libc6 libstdc++6)
  [[ " $* " != *" zlib1g-dev:$arch "* ]] || shared+=(zlib1g libc6-dev)
  for package in "${shared[@]}"; do
    have_package "$package:$arch" || ! have_package "$package:$native" ||
      need+=("$package:$arch=$(dpkg-query -W -f='${Version}' "$package:$native")")
  done
  [ ${#need[@]} -gt 0 ] || return 0

  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$arch: skipped, installing ${need[*]} needs root or sudo"
      exit 0
    fi
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  local added=0
  if ! grep -qx "$arch" <<<"$(dpkg --print-foreign-architectures)"; then
    "${sudo[@]}" dpkg --add-architecture "$arch"
    added=1
  fi
  if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq ||
    ! apt-cache show "libc6:$arch" >/dev/null 2>&1; then
    echo "$arch: skipped, the package lists have no $arch packages"
    if [ $added -eq 1 ]; then
      "${sudo[@]}" dpkg --remove-architecture "$arch"
      "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
    fi
    exit 0
  fi
  echo "$arch: installing ${need[*]}"
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${need[@]}"
}

# The Debian packages cross-built for ARCH into DIR, as Debian builds them
# (dpkg-buildpackage -aARCH -Pcross,nocheck, with ARCH's build
# dependencies), each of the four there, lintian clean.  With --check, the
# test suite is built and run too (-aARCH -Pcross), as a buildd of ARCH
# runs it, for an architecture whose programs run here.
#   cross_packages ARCH DIR [--check]
cross_packages() {
  local arch=$1 dir=$2 package deb
  local profiles=cross,nocheck option=--host-arch
  if [ "${3:-}" = --check ]; then
    profiles=cross
    option=--host-arch-check
  fi
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local missing
  missing=$(dpkg-checkbuilddeps -a"$arch" -P"$profiles" 2>&1) || {
    echo "$arch: installing the build dependencies: ${missing#*: }"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 build-dep -y -qq \
      -a "$arch" -P "$profiles" "$PWD" >/dev/null
  }
  scripts/package "$option" "$arch" "$dir"
  for package in libqvjson1 libqvbase1 libqvjson-dev qvjson; do
    deb=$(echo "$dir/${package}"_*_"$arch".deb)
    [ -f "$deb" ] || { echo "$arch: no $package for $arch among $(ls "$dir")" >&2; exit 1; }
  done
  lintian --fail-on error,warning "$dir"/*.changes >"$dir/lintian.log" 2>&1 || {
    cat "$dir/lintian.log" >&2
    echo "$arch: lintian reports errors or warnings" >&2
    exit 1
  }
  echo "$arch: the four packages built for $arch (-P$profiles), lintian clean"
}
