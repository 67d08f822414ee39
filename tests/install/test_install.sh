#!/usr/bin/env bash
# The installed layout, the desktop entry and metainfo, the Debian package,
# and the installed program making its data folder in the user's data
# location (its own folder holds no etc) and finding it again on a second start.
# test_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The install tree.
DESTDIR="$work/tree" cmake --install "$build" --prefix /usr >/dev/null
for f in usr/bin/pocoplay usr/bin/pocoplay-profile usr/share/pocoplay/etc/init.tbx \
         usr/share/applications/pocoplay.desktop usr/share/metainfo/io.github.pocoplay.metainfo.xml; do
  [ -f "$work/tree/$f" ] || fail "missing $f"
done
for size in 16 24 32 48 64 128 256; do
  [ -f "$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/pocoplay.png" ] || fail "missing icon $size"
done
[ -z "$(find "$work/tree" -path '*etc/list*' -o -name 'config.ini' -o -name 'channel.lst')" ] || fail "user files installed"
desktop-file-validate "$work/tree/usr/share/applications/pocoplay.desktop" | grep -v '^.*hint:' && fail "desktop entry" || true
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/io.github.pocoplay.metainfo.xml" >/dev/null || fail "metainfo"

# The Debian package and its file list.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/*.deb | head -1)
[ -n "$deb" ] || fail "no package"
list=$(dpkg-deb -c "$deb")
for f in ./usr/bin/pocoplay ./usr/bin/pocoplay-profile ./usr/share/pocoplay/etc/init.tbx \
         ./usr/share/applications/pocoplay.desktop ./usr/share/icons/hicolor/256x256/apps/pocoplay.png; do
  grep -q " $f\$" <<<"$list" || fail "package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6webenginewidgets6 || fail "package depends"
dpkg-deb -f "$deb" Depends | grep -q libqt6dbus6 || fail "package depends on the bus library"
recommends=$(dpkg-deb -f "$deb" Recommends | tr -d ' ' | tr ',' '\n')
grep -qx fcitx5-frontend-qt6 <<<"$recommends" || fail "package recommends the fcitx 5 plug-in"
grep -qx fonts-noto-color-emoji <<<"$recommends" || fail "package recommends a colour emoji font"
grep -qx qt6-translations-l10n <<<"$recommends" || fail "package recommends Qt's translations"
if dpkg-deb -f "$deb" Depends | grep -q fcitx; then fail "fcitx must be recommended, not required"; fi
dpkg -x "$deb" "$work/root"

# The installed program: its folder has no etc, so the data goes to the user's.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
data="$XDG_DATA_HOME/pocoplay/etc"
"$work/root/usr/bin/pocoplay" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do [ -f "$data/list/category.lst" ] && break; sleep 0.2; done
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -f "$data/init.tbx" ] || fail "profile not seeded"
cmp -s "$data/init.tbx" "$source/deploy/demo/init.tbx" || fail "profile differs"
[ -f "$data/list/category.lst" ] || fail "data folder not made"
[ ! -e "$work/root/usr/bin/etc" ] || fail "wrote beside the executable"

# A second start finds the same data and keeps it.
printf '\x96\xa2\x95\xaa\x97\xde\r\nmine\r\n' > "$data/list/category.lst"
"$work/root/usr/bin/pocoplay" >/dev/null 2>&1 &
pid=$!
sleep 5
kill -0 "$pid" 2>/dev/null || fail "second start did not run"
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -q mine "$data/list/category.lst" || fail "second start lost the data"
echo "install test passed"
