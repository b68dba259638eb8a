#!/usr/bin/env bash
# Makes the Windows installer of the package folder: the same files as the zip, installed for
# the user who runs it (no administrator rights asked: %LOCALAPPDATA%\Programs\qxtools), with
# Start menu entries for the level editor and the setup screen (their choosers, as the Linux
# desktop entries start them) and the .qx level file type, which opens a level in the editor
# (qxeditor.exe --open "LEVEL"). Uninstalling removes all of it and nothing else: the levels
# and %APPDATA%\qxtools stay.
#
#   tools/windows/make-msi.sh PACKAGE_FOLDER VERSION OUTPUT.msi
#
# PACKAGE_FOLDER is the folder the zip holds (qxtools-VERSION-win64), its files dated by
# SOURCE_DATE_EPOCH. The same folder gives the same bytes: every code of the installer is
# derived from what it installs (the product and upgrade codes from names, the package code
# from the files' bytes), and the two things wixl takes from the moment it runs, the package
# code and the summary's times, are replaced by those and SOURCE_DATE_EPOCH.
set -euo pipefail

die() { echo "make-msi: $*" >&2; exit 1; }
[ $# -eq 3 ] || die "usage: make-msi.sh PACKAGE_FOLDER VERSION OUTPUT.msi"
package=$(cd "$1" && pwd)
version=$2
output=$3
[ -n "${SOURCE_DATE_EPOCH:-}" ] || die "SOURCE_DATE_EPOCH is not set"
command -v wixl >/dev/null || die "wixl is not installed (Debian's package wixl)"

# guid WORDS: a GUID of its own for WORDS, the same every time (name-based, as RFC 4122's
# version 5 makes them, from SHA-256).
guid() {
    local hex
    hex=$(printf 'qxtools installer: %s' "$*" | sha256sum | cut -c1-32)
    hex=${hex:0:12}5${hex:13:3}$(printf '%x' $(((0x${hex:16:1} & 3) | 8)))${hex:17:15}
    printf '%s-%s-%s-%s-%s' "${hex:0:8}" "${hex:8:4}" "${hex:12:4}" "${hex:16:4}" "${hex:20:12}"
}
# xml TEXT: TEXT with XML's special characters escaped.
xml() {
    local text=${1//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    text=${text//\"/&quot;}
    printf '%s' "$text"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/qx-msi.XXXXXX")
trap 'rm -rf "$work"' EXIT
wxs=$work/qxtools.wxs
# Where the installer notes that a part is there: the key path of each component, under the
# user's own registry (a per-user install keeps none of its key paths in files).
installed_key='Software\qxtools\Installed'

# components FOLDER ID: one component for the files of FOLDER (relative to the package), and
# the folders below it, each in a Directory element.
components() {
    local folder=$1 id=$2 file name sub
    local path=$package${folder:+/$folder}
    printf '<Component Id="%s" Guid="%s" Win64="yes">\n' "$id" "$(guid component "$folder")"
    printf '  <RegistryValue Root="HKCU" Key="%s" Name="%s" Type="string" Value="%s" KeyPath="yes"/>\n' \
        "$installed_key" "$(xml "${folder:-.}")" "$version"
    printf '  <RemoveFolder Id="remove_%s" On="uninstall"/>\n' "$id"
    while IFS= read -r name; do
        file=$path/$name
        [ -f "$file" ] || continue
        printf '  <File Id="%s" Name="%s" Source="%s"/>\n' \
            "f$(printf '%s' "$folder/$name" | sha256sum | cut -c1-16)" "$(xml "$name")" \
            "$(xml "${folder:+$folder/}$name")"
    done < <(cd "$path" && LC_ALL=C ls -A)
    printf '</Component>\n'
    while IFS= read -r name; do
        [ -d "$path/$name" ] || continue
        sub=${folder:+$folder/}$name
        printf '<Directory Id="d_%s" Name="%s">\n' "${sub//[^A-Za-z0-9]/_}" "$(xml "$name")"
        components "$sub" "c_${sub//[^A-Za-z0-9]/_}"
        printf '</Directory>\n'
    done < <(cd "$path" && LC_ALL=C ls -A)
}
component_ids() {
    find "$package" -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort |
        sed 's/[^A-Za-z0-9]/_/g; s/^/c_/'
}

editor='[INSTALLDIR]qxeditor.exe'
{
    cat <<EOF
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="$(guid product "$version")" Name="qxtools $version" Language="1033"
           Version="$version" Manufacturer="the qxtools developers"
           UpgradeCode="$(guid upgrade)">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"
             Description="qxtools $version: the BLORVIK-ZAP level editor and setup screen"
             Comments="Installs the level editor, the setup screen and qxlevel for this user."/>
    <MajorUpgrade DowngradeErrorMessage="A newer qxtools is installed already."/>
    <Media Id="1" Cabinet="qxtools.cab" EmbedCab="yes"/>
    <Icon Id="qxeditor.exe" SourceFile="qxeditor.exe"/>
    <Property Id="ARPPRODUCTICON" Value="qxeditor.exe"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserPrograms" Name="Programs">
          <Directory Id="INSTALLDIR" Name="qxtools">
$(components "" c_files)
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="c_start_menu" Guid="$(guid component "start menu")" Win64="yes">
          <RegistryValue Root="HKCU" Key="$installed_key" Name="start menu" Type="string"
                         Value="$version" KeyPath="yes"/>
          <Shortcut Id="s_editor" Name="BLORVIK-ZAP Level Editor"
                    Description="Make a new level for BLORVIK-ZAP, or go on with one"
                    Target="$editor" Arguments="--choose" WorkingDirectory="INSTALLDIR"/>
          <Shortcut Id="s_setup" Name="BLORVIK-ZAP Setup"
                    Description="Set the keys, start values and options of BLORVIK-ZAP"
                    Target="[INSTALLDIR]qxsetup.exe" Arguments="--choose"
                    WorkingDirectory="INSTALLDIR"/>
        </Component>
      </Directory>
    </Directory>
    <DirectoryRef Id="UserPrograms">
      <Component Id="c_user_programs" Guid="$(guid component "user programs")" Win64="yes">
        <RegistryValue Root="HKCU" Key="$installed_key" Name="programs folder" Type="string"
                       Value="$version" KeyPath="yes"/>
        <RemoveFolder Id="remove_user_programs" On="uninstall"/>
      </Component>
    </DirectoryRef>
    <DirectoryRef Id="INSTALLDIR">
      <Component Id="c_level_type" Guid="$(guid component "level file type")" Win64="yes">
        <RegistryValue Root="HKCU" Key="$installed_key" Name="level file type" Type="string"
                       Value="$version" KeyPath="yes"/>
        <RegistryValue Root="HKCR" Key=".qx" Type="string" Value="qxtools.level"/>
        <RegistryValue Root="HKCR" Key="qxtools.level" Type="string" Value="BLORVIK-ZAP level"/>
        <RegistryValue Root="HKCR" Key="qxtools.level\DefaultIcon" Type="string"
                       Value="&quot;$editor&quot;,1"/>
        <RegistryValue Root="HKCR" Key="qxtools.level\shell\open\command" Type="string"
                       Value="&quot;$editor&quot; --open &quot;%1&quot;"/>
      </Component>
    </DirectoryRef>
    <Feature Id="qxtools" Title="qxtools" Level="1">
$(component_ids | sed 's/.*/      <ComponentRef Id="&"\/>/')
      <ComponentRef Id="c_files"/>
      <ComponentRef Id="c_start_menu"/>
      <ComponentRef Id="c_user_programs"/>
      <ComponentRef Id="c_level_type"/>
    </Feature>
  </Product>
</Wix>
EOF
} >"$wxs"

# wixl takes the files' paths from its current folder.
(cd "$package" && wixl -a x64 -o "$work/qxtools.msi" "$wxs") 2>"$work/wixl.log" || {
    cat "$work/wixl.log" >&2
    die "wixl failed"
}

# The package code wixl drew at random: the one of these files instead. It is a GUID in
# braces, written once, in the summary information.
drawn=$(msiinfo suminfo "$work/qxtools.msi" | sed -n 's/^Revision number (UUID): //p')
[[ $drawn =~ ^\{[0-9A-F-]{36}\}$ ]] || die "no package code in the summary: $drawn"
files_code=$(cd "$package" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum |
    sha256sum | cut -c1-32)
code="{$(guid package "$version" "$files_code" | tr '[:lower:]' '[:upper:]')}"
offsets=$(grep -obaF "$drawn" "$work/qxtools.msi" | cut -d: -f1)
[ "$(wc -l <<<"$offsets")" -eq 1 ] || die "the package code is not in the file once"
printf '%s' "$code" | dd of="$work/qxtools.msi" bs=1 seek="$offsets" conv=notrunc status=none
# The summary's two times (created, last saved) follow the code, each a FILETIME (type 64,
# then 100 ns steps since 1601, little-endian): SOURCE_DATE_EPOCH's instead.
filetime=$(((SOURCE_DATE_EPOCH + 11644473600) * 10000000))
le=$(for shift in 0 8 16 24 32 40 48 56; do printf '\\x%02x' $(((filetime >> shift) & 255)); done)
times=$(od -An -tx1 -v -j "$offsets" -N 64 "$work/qxtools.msi" | tr -s ' \n' ' ' |
    grep -ob '40 00 00 00 ' | cut -d: -f1 | head -2)
[ "$(wc -l <<<"$times")" -eq 2 ] || die "the summary's times were not found"
for at in $times; do
    printf '%b' "$le" | dd of="$work/qxtools.msi" bs=1 seek=$((offsets + at / 3 + 4)) conv=notrunc \
        status=none
done
chmod 0644 "$work/qxtools.msi"
touch -d "@$SOURCE_DATE_EPOCH" "$work/qxtools.msi"
mv "$work/qxtools.msi" "$output"
