# shellcheck shell=bash
# The installer under Wine, sourced by tools/windows/wine-tests.sh once its X server runs (it
# uses that script's wine, wineserver, tmp, out, windows_bin, log, fail, wait_until,
# windows_path, expect_no_console, readme_paths and readme_path_exists): installed quietly for this user, it holds the zip's
# files, the Start menu entries and the .qx file type, which opens a level in the editor with
# no console; uninstalled, it leaves nothing of its own and the user's files as they were.

installer_case() {
    local msi
    msi=$(find "$out" -maxdepth 1 -name 'qxtools-*-win64.msi' | head -1)
    [ -n "$msi" ] || { fail "installer: no qxtools-*-win64.msi in $out"; return; }
    local msi_path user_folder install menu dir=$tmp/installer
    msi_path=$(windows_path "$msi")
    user_folder=$WINEPREFIX/drive_c/users/$(id -un)
    install=$user_folder/AppData/Local/Programs/qxtools
    menu=$user_folder/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
    mkdir -p "$dir/levels"
    # Left from a run that failed half-way: taken away first.
    timeout 120 "$wine" msiexec /x "$msi_path" /qn >/dev/null 2>&1 9>&- || true
    # What the user has before: a level and the settings, which uninstalling must keep.
    mkdir -p "$wine_appdata"
    printf 'size = 640x480\n' >"$wine_appdata/window.ini"
    printf '#1\r\n$1\r\n15\r\n10\r\nn\r\n' >"$dir/levels/CASTLE.QX"

    local programs_before=false
    [ ! -e "$user_folder/AppData/Local/Programs" ] || programs_before=true
    local status=0
    # Should the run end half-way, its cleanup takes the installation away again.
    installed_msi=$msi_path
    timeout 300 "$wine" msiexec /i "$msi_path" /qn >"$dir/install.log" 2>&1 9>&- || status=$?
    if [ "$status" -ne 0 ]; then
        fail "installer: msiexec /i ended with $status: $(tail -c 400 "$dir/install.log")"
        return
    fi
    local ok=true
    if ! diff -r "$windows_bin" "$install" >"$dir/files.diff" 2>&1; then
        fail "installer: the installed files are not the zip's: $(head -c 600 "$dir/files.diff")"
        ok=false
    fi
    # README.txt's paths of the installed programs (the programs' own data folders beside
    # them are made when first needed, not by the installer).
    local path
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        case "$path" in *'\Programs\'* | *'\Programs') ;; *) continue ;; esac
        if ! readme_path_exists "$user_folder/AppData/Local" "${path#*LOCALAPPDATA*\\}"; then
            fail "installer: README.txt names $path, which the installer does not make"
            ok=false
        fi
    done < <(readme_paths '%LOCALAPPDATA%'; readme_paths '$env:LOCALAPPDATA')
    # The entries start the choosers, as the Linux desktop entries do: the shortcut holds the
    # target's path as the names of its folders, and the arguments.
    lnk_strings() { strings -a "$1"; strings -a -el "$1"; }
    local entry program link_text
    for entry in 'BLORVIK-ZAP Level Editor:qxeditor.exe' 'BLORVIK-ZAP Setup:qxsetup.exe'; do
        program=${entry#*:}
        if [ ! -f "$menu/${entry%%:*}.lnk" ]; then
            fail "installer: no Start menu entry ${entry%%:*}: $(ls "$menu")"
            ok=false
            continue
        fi
        link_text=$(lnk_strings "$menu/${entry%%:*}.lnk")
        if ! grep -q -- '--choose$' <<<"$link_text" || ! grep -qx qxtools <<<"$link_text" ||
            ! grep -qx "$program" <<<"$link_text"; then
            fail "installer: ${entry%%:*} does not start $program --choose:" \
                "$(tr '\n' ' ' <<<"$link_text")"
            ok=false
        fi
    done
    # reg_value KEY: the default value of KEY in Windows' classes, as reg query shows it.
    reg_value() {
        timeout 60 "$wine" reg query "HKCR\\$1" /ve 2>/dev/null 9>&- | tr -d '\r' |
            sed -n 's/^ *(Default) *REG_SZ *//p'
    }
    local editor_path='C:\users\'"$(id -un)"'\AppData\Local\Programs\qxtools\qxeditor.exe'
    local type command icon
    type=$(reg_value .qx)
    command=$(reg_value 'qxtools.level\shell\open\command')
    icon=$(reg_value 'qxtools.level\DefaultIcon')
    if [ "$type" != qxtools.level ] || [ "$command" != "\"$editor_path\" --open \"%1\"" ] ||
        [ "$icon" != "\"$editor_path\",1" ]; then
        fail "installer: the .qx file type is '$type', its command '$command', its icon '$icon'"
        ok=false
    fi

    # A double-click on the level: the editor on it, in its folder, and no console.
    (status=0
        cd "$dir/levels" && env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" start \
            /wait /unix "$dir/levels/CASTLE.QX" >"$dir/out" 2>"$dir/err" 9>&- || status=$?
        echo "$status" >"$dir/rc") &
    local window=""
    find_level_window() {
        window=$(xdotool search --onlyvisible --name '^qxeditor - CASTLE\.QX( - |$)' 2>/dev/null |
            head -1) || true
        [ -n "$window" ]
    }
    if ! wait_until 60 find_level_window; then
        fail "installer: opening CASTLE.QX showed no editor; stderr: $(cat "$dir/err")"
        ok=false
    else
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
        sleep 1
        expect_no_console installer-open || ok=false
        local key
        for key in Return Right 5 space Q; do
            xdotool key "$key"
            sleep 0.3
        done
        local bytes
        printf -v bytes '%s\r\n' '#1' '$1' 15 10 n '#5' 25 10
        if ! wait_until 60 test -s "$dir/rc"; then
            fail "installer: the editor opened by the file type did not end"
            ok=false
        elif ! cmp -s <(printf '%s' "$bytes") "$dir/levels/CASTLE.QX"; then
            fail "installer: CASTLE.QX opened by the file type: $(od -c "$dir/levels/CASTLE.QX" | head -4)"
            ok=false
        fi
    fi
    "$wineserver" -w 9>&- 2>/dev/null || true

    # The Start menu entry: the editor's chooser, no console; ESC leaves it.
    (status=0
        env -u QX_VIDEO -u QX_KEYS -u QX_SHOTS timeout 120 "$wine" start /wait /unix \
            "$menu/BLORVIK-ZAP Level Editor.lnk" >"$dir/menu.out" 2>"$dir/menu.err" 9>&- ||
            status=$?
        echo "$status" >"$dir/menu.rc") &
    if ! wait_until 60 find_editor_window; then
        fail "installer: the Start menu entry opened no editor; stderr: $(cat "$dir/menu.err")"
        ok=false
    else
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
        sleep 1
        expect_no_console installer-start-menu || ok=false
        xdotool key Escape
        if ! wait_until 60 test -s "$dir/menu.rc"; then
            fail "installer: the chooser of the Start menu entry did not end on ESC"
            ok=false
        fi
    fi
    "$wineserver" -w 9>&- 2>/dev/null || true

    # Wine's installer service may still be ending from the install (it ends with its last
    # client): one more try after it has, before the uninstall counts as failed.
    status=0
    timeout 300 "$wine" msiexec /x "$msi_path" /qn /l*v "$(windows_path "$dir/uninstall-1.log")" \
        >"$dir/uninstall.out" 2>&1 9>&- || status=$?
    if [ "$status" -ne 0 ]; then
        log "installer: msiexec /x ended with $status; once more"
        "$wineserver" -w 9>&- 2>/dev/null || true
        status=0
        timeout 300 "$wine" msiexec /x "$msi_path" /qn /l*v "$(windows_path "$dir/uninstall-2.log")" \
            >>"$dir/uninstall.out" 2>&1 9>&- || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        fail "installer: msiexec /x ended with $status:" \
            "$(iconv -f UTF-16LE -t UTF-8 "$dir/uninstall-2.log" 2>/dev/null | grep -i error | head -5)"
        return
    fi
    installed_msi=""
    local left=()
    [ ! -e "$install" ] || left+=("$(find "$install" | head -5 | tr '\n' ' ')")
    if ! $programs_before && [ -e "$user_folder/AppData/Local/Programs" ]; then
        left+=('AppData\Local\Programs')
    fi
    for entry in 'BLORVIK-ZAP Level Editor' 'BLORVIK-ZAP Setup'; do
        [ ! -e "$menu/$entry.lnk" ] || left+=("$entry.lnk")
    done
    local key_name
    for key_name in 'HKCR\.qx' 'HKCR\qxtools.level' 'HKCU\Software\qxtools' \
            'HKCU\Software\Classes\.qx' 'HKCU\Software\Classes\qxtools.level'; do
        if timeout 60 "$wine" reg query "$key_name" >/dev/null 2>&1 9>&-; then
            left+=("$key_name")
        fi
    done
    if [ ${#left[@]} -gt 0 ]; then
        fail "installer: uninstalling left ${left[*]}"
        ok=false
    fi
    if [ ! -s "$wine_appdata/window.ini" ] || [ ! -s "$dir/levels/CASTLE.QX" ]; then
        fail "installer: uninstalling took the user's settings or level"
        ok=false
    fi
    rm -f "$wine_appdata/window.ini"
    if $ok; then
        log "ok: installer: files, Start menu, .qx opens the editor; uninstall leaves nothing"
    fi
}
installer_case
