# Shared by ./run, ./test and .ci/run: install what is missing, then configure and build.

# Parallel jobs of builds and test runs: every core, unless TAVI_JOBS says otherwise (on a shared
# machine, for example).
TAVI_JOBS=${TAVI_JOBS:-$(nproc)}

# Debian packages the build, the program and the tests need (help2man writes a manual page, dpkg-dev
# and lintian make and check the Debian package, python3-debian reads its copyright file, appstream
# checks the software centre's entry; slurm-wlm, munge and parallel run the CLI as the tasks of a job
# array and of GNU parallel; python3-pymongo checks the tests' authenticating MongoDB peer,
# openssl makes their certificates).
TAVI_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  libgl-dev
  ffmpeg libavformat-dev libavcodec-dev desktop-file-utils dbus libglib2.0-bin
  python3-mockupdb python3-pymongo openssl
  help2man dpkg-dev lintian appstream python3-debian
  slurm-wlm munge parallel
)

# What .ci/run needs besides: the format check, Debian's Python for the include check, clang with
# its sanitizer and fuzzer runtimes for the ThreadSanitizer leg and the fuzz targets, and what the
# benchmarks build against (bench/run.sh, which runs them, installs their peers).
TAVI_CI_PACKAGES=(clang-format python3 clang libclang-rt-14-dev libbenchmark-dev nlohmann-json3-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named packages that are not installed yet; updates the lists only when needed.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# tavi_step TEXT: says which step a script has come to.
tavi_step() {
  echo "==> $*" >&2
}

# configure_build_dir BUILD_DIR [cmake options...]: a new folder is configured, a configured one takes the
# options given.
configure_build_dir() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    tavi_step "Configuring $dir"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  else
    cmake "$dir" "$@" >/dev/null
  fi
}

# configure_and_build BUILD_DIR [cmake options...]: everything, the tests included.
configure_and_build() {
  local dir=$1
  shift
  configure_build_dir "$dir" "$@"
  cmake --build "$dir" -j "$TAVI_JOBS"
}
