#!/usr/bin/env bash
# tests/check_package.sh BUILD_DIR VERSION: makes the Debian package from the programs of BUILD_DIR
# (scripts/make-deb.sh) and checks it as a user's machine takes it: the files where Debian puts them,
# the version of the project, dependencies on ffmpeg and Qt, lintian without errors, a copyright file
# in Debian's machine-readable format, and programs that carry no library search path and, unpacked
# under usr, find their Russian module. Lintian's warnings are listed.
set -euo pipefail
build_dir=$1
version=$2
work=$build_dir/package-check
rm -rf "$work"
deb=$("$(dirname "$0")/../scripts/make-deb.sh" "$build_dir" "$work")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

contents=$(dpkg-deb -c "$deb")
for path in usr/bin/taviencoder usr/bin/taviencoder-cli usr/share/taviencoder/translations/Taviencoder-ru.qm \
  usr/share/applications/taviencoder.desktop usr/share/icons/hicolor/16x16/apps/taviencoder.png \
  usr/share/icons/hicolor/256x256/apps/taviencoder.png usr/share/man/man1/taviencoder.1.gz \
  usr/share/man/man1/taviencoder-cli.1.gz usr/share/metainfo/org.taviencoder.taviencoder.metainfo.xml \
  usr/share/doc/taviencoder/copyright usr/share/doc/taviencoder/changelog.gz \
  usr/share/doc/taviencoder/examples/taviencoder-array.sbatch \
  usr/lib/systemd/user/taviencoder-watch@.service; do
  grep -q " \./$path\$" <<<"$contents" || fail "not in the package: $path"$'\n'"$contents"
done
# Nothing outside /usr, and no language module among the programs.
if grep -v ' \./$' <<<"$contents" | grep -v ' \./usr/' || grep -q ' \./usr/bin/.*\.qm$' <<<"$contents"; then
  fail "files out of place:"$'\n'"$contents"
fi

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
# ffmpeg's libraries are loaded, not linked, so no tool finds them in the programs: named by hand.
for package in ffmpeg 'libavformat[0-9]+' 'libavcodec[0-9]+' 'libavutil[0-9]+' libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 \
  libqt6dbus6; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package: $depends"
done
dpkg-deb -I "$deb"

# The installed programs find their module and the desktop's files fit together.
root=$work/root
dpkg-deb -x "$deb" "$root"
said=$(env LANGUAGE=ru LANG=ru_RU.UTF-8 LC_ALL= HOME="$work" XDG_CONFIG_HOME="$work" \
  "$root/usr/bin/taviencoder-cli" 2>&1) && fail "the unpacked program converted nothing and ended well"
[ "$said" = "Нет файлов для кодирования." ] || fail "the unpacked program's Russian texts are missing: $said"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
/usr/bin/python3 "$(dirname "$0")/check_copyright.py" "$root/usr/share/doc/taviencoder/copyright" ||
  fail "the copyright file"
for program in taviencoder taviencoder-cli; do
  if search_path=$(readelf --dynamic "$root/usr/bin/$program" | grep -E '\((RPATH|RUNPATH)\)'); then
    fail "$program carries a library search path: $search_path"
  fi
done

# Errors fail the test; everything else lintian says is shown.
lintian --fail-on error --display-level '>=pedantic' --tag-display-limit 0 "$deb" ||
  fail "lintian reports errors"
echo "package checked: $deb"
