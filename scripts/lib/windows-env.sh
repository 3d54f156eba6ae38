# Shared by the Windows scripts (build-windows, test-windows, package-windows); sourced, not run.
# Needs $root (the repository) and $build (the Windows build folder).

# The prebuilt Qt for mingw-w64 (scripts/build-qt-mingw makes it) is a dependency, not part of the
# repository: qt6-base-6.4.2-mingw-w64.tar.xz in $VELMARO_QT_MINGW, else in qt6-mingw/ or
# shared/qt6-mingw/ beside the checkout. It is unpacked into the build folder, once per tarball.
windows_qt_unpack() {
    local dir tarball=""
    for dir in "${VELMARO_QT_MINGW:-}" "$root/../qt6-mingw" "$root/../shared/qt6-mingw"; do
        if [[ -n $dir && -f $dir/qt6-base-6.4.2-mingw-w64.tar.xz ]]; then
            tarball="$dir/qt6-base-6.4.2-mingw-w64.tar.xz"
            break
        fi
    done
    if [[ -z $tarball ]]; then
        echo "Qt for mingw-w64 not found: qt6-base-6.4.2-mingw-w64.tar.xz is in none of" >&2
        echo "  \$VELMARO_QT_MINGW (${VELMARO_QT_MINGW:-unset}), $(dirname "$root")/qt6-mingw, $(dirname "$root")/shared/qt6-mingw" >&2
        echo "Set VELMARO_QT_MINGW to the folder that holds it, or build it: scripts/build-qt-mingw FOLDER" >&2
        return 1
    fi
    qt_mingw="$build/qt6-mingw"
    local stamp="$build/qt6-mingw.unpacked"
    if [[ ! -f $stamp || $(cat "$stamp") != "$tarball" || ! -f $qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake ]]; then
        rm -rf "$qt_mingw" "$stamp"
        mkdir -p "$build"
        tar -xJf "$tarball" -C "$build"
        [[ -f $qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake ]] || {
            echo "$tarball did not unpack to qt6-mingw/ with lib/cmake/Qt6/qt.toolchain.cmake" >&2
            return 1
        }
        echo "$tarball" >"$stamp"
    fi
}

# Wine's 64-bit loader: Debian's wine64 package puts it outside PATH.
windows_wine() {
    wine=$(command -v wine64 || true)
    [[ -n $wine ]] || wine=/usr/lib/wine/wine64
    [[ -x $wine ]] || { echo "wine64 not found (Debian package wine64)" >&2; return 1; }
}

# An X server of its own on a free display, for the program's real windows (the windows platform
# plugin draws through Wine's X11 driver). Sets DISPLAY and x_pid; the caller kills x_pid.
windows_start_x() {
    local n
    for _ in 1 2 3 4 5; do
        n=$((100 + RANDOM % 400))
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 "${VELMARO_SCREEN:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
        x_pid=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            kill -0 "$x_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$x_pid" 2>/dev/null || true
    done
    echo "Xvfb did not start" >&2
    return 1
}

# Waits up to $1 seconds for a top-level X window whose name is exactly $2; prints its id. Status 2
# when the X server ended meanwhile.
windows_wait_for_window() {
    local id
    for _ in $(seq $(($1 * 10))); do
        id=$(xwininfo -root -tree 2>/dev/null | grep -F " \"$2\": " | awk '{ print $1; exit }')
        [[ -n $id ]] && { echo "$id"; return 0; }
        xdpyinfo >/dev/null 2>&1 || return 2
        sleep 0.1
    done
    return 1
}

# Starts an X server and the console on it, and waits for its window " Velmaro" (id in window_id).
# Xvfb has been seen to end under Wine on a busy machine; then both are started once more.
windows_console_window() {
    local attempt status
    for attempt in 1 2; do
        windows_start_x
        # A new Wine session, so that its desktop process starts on this X server rather than
        # staying from programs that ran without one (the offscreen tests).
        "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
        "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
        windows_start_console "$1"
        status=0
        window_id=$(windows_wait_for_window 120 " Velmaro") || status=$?
        ((status == 0)) && return 0
        ((status == 2 && attempt == 1)) || return "$status"
        echo "the X server ended while velmaro.exe started; starting both again" >&2
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        kill "$x_pid" 2>/dev/null || true
    done
}

# Starts the console under Wine with the windows platform plugin, as a user would (on the X server
# of windows_start_x); sets app_pid. Its output goes to $1.
windows_start_console() {
    (unset QT_QPA_PLATFORM; exec "$root/tests/windows/run-under-wine" "$qt_mingw" "$build/src/app/velmaro.exe") \
        >"$1" 2>&1 &
    app_pid=$!
}

# Asks the console's windows to close as the window's close button would (WM_CLOSE, which Wine's
# taskkill posts without /F), and waits up to $1 seconds for it to end; gives its exit status.
windows_close_console() {
    "$wine" taskkill /IM velmaro.exe >/dev/null 2>&1 || true
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "velmaro.exe did not end within $1 s of being asked to close" >&2
        return 124
    fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    return "$status"
}
