# Shared by the Windows scripts (build-windows, test-windows, package-windows); sourced, not run.
# Needs $root (the repository) and $build (the Windows build folder).

# The prebuilt Qt for mingw-w64 is a dependency, not part of the repository: it is unpacked into the
# build folder, once per tarball.
windows_qt_unpack() {
    local dir tarball=""
    for dir in "${VELMARO_QT_MINGW:-}" "$root/../shared/qt6-mingw" /work/shared/qt6-mingw; do
        if [[ -n $dir && -f $dir/qt6-base-6.4.2-mingw-w64.tar.xz ]]; then
            tarball="$dir/qt6-base-6.4.2-mingw-w64.tar.xz"
            break
        fi
    done
    if [[ -z $tarball ]]; then
        echo "Qt for mingw-w64 not found: qt6-base-6.4.2-mingw-w64.tar.xz is in none of" >&2
        echo "  \$VELMARO_QT_MINGW (${VELMARO_QT_MINGW:-unset}), $root/../shared/qt6-mingw, /work/shared/qt6-mingw" >&2
        echo "Set VELMARO_QT_MINGW to the folder that holds it." >&2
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
