#!/usr/bin/env bash
# Makes the Debian package taviencoder_VERSION_ARCH.deb with CPack and prints its path.
#
#   scripts/make-deb.sh                         a build of its own in build-deb: Debian's compile and
#                                               link flags (dpkg-buildflags), no tests
#   scripts/make-deb.sh BUILD_DIR [OUT_DIR]     the programs of a configured build folder (built there
#                                               when they are not yet), the package in OUT_DIR
#                                               (BUILD_DIR/package unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
if [ $# -eq 0 ]; then
  tavi_step "Checking the Debian packages"
  ensure_packages "${TAVI_PACKAGES[@]}"
  build_dir=build-deb
  if [ ! -f "$build_dir/build.ninja" ]; then
    # Read by CMake at the first configure only; the folder keeps them. Every hardening Debian has.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" configure_build_dir "$build_dir" -DTAVI_BUILD_TESTS=OFF >&2
  fi
else
  build_dir=$1
fi
out_dir=${2:-$build_dir/package}
tavi_step "Building the programs in $build_dir"
cmake --build "$build_dir" -j "$TAVI_JOBS" --target tavi_programs >&2
tavi_step "Packing into $out_dir"
rm -f "$out_dir"/taviencoder_*.deb
cpack --config "$build_dir/CPackConfig.cmake" -B "$out_dir" >&2
realpath "$out_dir"/taviencoder_*.deb
