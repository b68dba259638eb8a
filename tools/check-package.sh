#!/usr/bin/env bash
# Checks what a user or a packager gets from a build:
#   tools/check-package.sh INSTALL_BUILD_DIR PACKAGE_BUILD_DIR
# the manual pages (rendered without a warning), the desktop entries, the release notes'
# version; `cmake --install` of INSTALL_BUILD_DIR into a scratch prefix; and the Debian
# package (`cpack -G DEB`) of both build folders, the one laid out for it and the plain
# one: its fields, its programs in /usr/games, lintian, and its files unpacked into a
# scratch root. The installed programs are run headless from empty folders
# (tools/check-installed.sh), and their desktop entries, level file type and thumbnailer
# used as a desktop uses them (tools/check-desktop.sh), and what the guides say of the
# package preset's package checked against it (tools/check-installed-paths.sh); and the
# source archive of the committed tree.
set -euo pipefail
cd "$(dirname "$0")/.."
install_build=$1
package_build=$2
root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$package_build/CPackConfig.cmake")
[ -n "$version" ] || { echo "check-package: no version in $package_build" >&2; exit 1; }

echo "-- manual pages, desktop entries, release notes"
for page in docs/man/*.[16]; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    if [ -n "$warnings" ]; then
        echo "check-package: $page: $warnings" >&2
        exit 1
    fi
done
desktop-file-validate docs/desktop/*.desktop
noted=$(sed -n '1s/^qxtools (\([^)]*\)).*/\1/p' docs/changelog)
if [ "$noted" != "$version" ]; then
    echo "check-package: docs/changelog starts with version $noted, the project is $version" >&2
    exit 1
fi

echo "-- cmake --install into a scratch prefix"
prefix="$scratch/prefix"
cmake --install "$install_build" --prefix "$prefix" >/dev/null
for file in bin/qxeditor bin/qxsetup bin/qxlevel share/man/man6/qxeditor.6.gz \
    share/man/man6/qxsetup.6.gz share/man/man1/qxlevel.1.gz \
    share/applications/qxeditor.desktop share/applications/qxsetup.desktop \
    share/applications/qxeditor-open.desktop share/mime/packages/qxtools.xml \
    share/thumbnailers/qxlevel.thumbnailer \
    share/icons/hicolor/32x32/apps/qxeditor.png share/icons/hicolor/256x256/apps/qxsetup.png \
    share/doc/qxtools/README.md share/doc/qxtools/docs/guide.md share/doc/qxtools/copyright \
    share/doc/qxtools/changelog.gz \
    share/qxtools/setup.qx1 share/qxtools/edback.pcx lib/qxtools/hosts/qxtools-window.so; do
    [ -e "$prefix/$file" ] || { echo "check-package: cmake --install made no $file" >&2; exit 1; }
done
cmp "$prefix/share/qxtools/setup.qx1" assets/setup.qx1
"$root/tools/check-installed.sh" "$prefix/bin" "$prefix/share/qxtools" "$version"
"$root/tools/check-desktop.sh" "$prefix/share" "$prefix/bin"

# Every build folder makes the same package: the programs in /usr/games, section games.
check_deb() {
    local build=$1
    echo "-- the Debian package of $build"
    rm -f "$build"/qxtools_*.deb
    # The umask gives the modes of the .deb's own members (cpack takes them from its files).
    (umask 022 && cd "$build" && cpack -G DEB >/dev/null)
    local deb="$build/qxtools_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || { echo "check-package: cpack made no $deb" >&2; exit 1; }
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Section)" = games ] || { echo "check-package: section $(field Section)" >&2; exit 1; }
    case "$(field Depends)" in
        *libsdl2-2.0-0*libstdc++6* | *libstdc++6*libsdl2-2.0-0*) ;;
        *) echo "check-package: Depends: $(field Depends)" >&2; exit 1 ;;
    esac
    local lintian_status=0
    lintian --fail-on error,warning "$deb" > "$scratch/lintian.txt" 2>&1 || lintian_status=$?
    grep -v "running with root privileges" "$scratch/lintian.txt" || true
    if [ "$lintian_status" -ne 0 ]; then
        echo "check-package: lintian finds errors or warnings in $deb" >&2
        exit 1
    fi
    rm -rf "$scratch/root"
    dpkg-deb -x "$deb" "$scratch/root"
    if [ -e "$scratch/root/usr/bin" ] || [ -e "$scratch/root/usr/local" ]; then
        echo "check-package: $deb has programs outside /usr/games" >&2
        exit 1
    fi
    "$root/tools/check-installed.sh" "$scratch/root/usr/games" "$scratch/root/usr/share/qxtools" \
        "$version"
    "$root/tools/check-desktop.sh" "$scratch/root/usr/share" "$scratch/root/usr/games"
    # The guides describe the package of the package preset (its multiarch library folder).
    if [ "$build" = "$package_build" ]; then
        "$root/tools/check-installed-paths.sh" "$deb" "$root"/README.md "$root"/docs/*.md
    fi
    echo "check-package: $(basename "$deb") of $build and its installed files are sound"
}
check_deb "$package_build"
check_deb "$install_build"

echo "-- the source archive (the source_archive target)"
archive="$package_build/qxtools-$version-source.tar.gz"
rm -f "$archive"
cmake --build "$package_build" --target source_archive >/dev/null
listing=$(tar -tzf "$archive")
for file in CMakeLists.txt LICENSE docs/copyright tools/make-source-archive.sh; do
    grep -qx "qxtools-$version/$file" <<<"$listing" ||
        { echo "check-package: $archive lacks $file" >&2; exit 1; }
done
if grep -q "^qxtools-$version/build" <<<"$listing"; then
    echo "check-package: $archive holds a build folder" >&2
    exit 1
fi
echo "check-package: $(basename "$archive") holds the committed tree"
