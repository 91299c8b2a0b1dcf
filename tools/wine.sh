# Wine: the runner (native where the machine executes 32-bit code, else emulated), the prefix and a session in it.

system_wine=/usr/lib/wine
wineserver=$system_wine/wineserver64
wine_dir=$root/build/wine

fetch_qemu() {
    mkdir work
    (
        cd work
        # Bookworm's own qemu is too old to start Wine.
        apt_source deb bookworm-backports bookworm >sources.list
        private_apt_get update
        private_apt_get download qemu-user/bookworm-backports
        dpkg -x qemu-user_*.deb unpacked
        cp unpacked/usr/bin/qemu-i386 ..
    )
    rm -rf work
}

# Wine starts each child through the wine-preloader beside its loader, so a private tree puts qemu in that place.
make_emulated_runner() {
    cd "$1"
    fetch_qemu
    mkdir -p usr/lib/wine
    ln -s /usr/share usr/share
    ln -s /usr/lib/i386-linux-gnu usr/lib/i386-linux-gnu
    cd usr/lib/wine
    ln -s "$wineserver" wineserver
    printf '#!/bin/sh\nexec "%s/qemu-i386" "$@"\n' "$1" >wine-preloader
    chmod +x wine-preloader
    i686-linux-gnu-gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o trap-number.so "$root/tools/trap-number.c"
    cp "$system_wine/wine" wine
    patchelf --add-needed "$PWD/trap-number.so" wine
}

choose_runner() {
    local runner
    export TW_WINE_LOADER=$system_wine/wine TW_WINE_PRELOADER=
    if "$TW_WINE_LOADER" --version >/dev/null 2>&1; then return; fi
    runner=$({ cat "$root/tools/trap-number.c" "$system_wine/wine" && declare -f make_emulated_runner; } |
        cache_folder runner)
    fill_once "$runner" "This machine cannot run 32-bit code: making an emulated runner (once)" \
        make_emulated_runner "$runner"
    TW_WINE_LOADER=$runner/usr/lib/wine/wine
    TW_WINE_PRELOADER=$runner/usr/lib/wine/wine-preloader
}

start_display() {
    local number
    exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
    display_pid=$!
    read -r -t 60 -u "$display_pipe" number || die "Xvfb did not start"
    export DISPLAY=:$number
}

make_prefix() {
    # With mshtml switched off the new prefix asks for no browser engine.
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mshtml=" "$run_exe" wineboot -i
    "$wineserver" -w
}

hold_desktop() {
    local source=$root/tools/hold-desktop.c folder
    folder=$(cache_folder hold-desktop <"$source")
    fill_once "$folder" "Building Wine's first program (once)" \
        i686-w64-mingw32-gcc-win32 -O2 -Wall -Wextra -Werror -o "$folder/hold-desktop.exe" "$source"
    exec {desktop_pipe}< <(exec "$run_exe" "$folder/hold-desktop.exe" 2>/dev/null </dev/null)
    read -r -t 120 -u "$desktop_pipe" || die "Wine did not start"
}

close_session() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
}

open_session() {
    export WINEARCH=win32 WINEPREFIX=$wine_dir/prefix WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
    # Without the last entry a crash would wait in Wine's debugger for ever.
    export WINEDLLOVERRIDES='mscoree=;winemenubuilder.exe=d;winedbg.exe=d'
    export TW_RUN=$run_exe TW_BIN=$bin
    ulimit -c 0
    start_display
    trap close_session EXIT
    fill_once "$WINEPREFIX" "Making the Wine prefix (once for this checkout)" make_prefix
    "$wineserver" -p
    hold_desktop
}

# with_wine COMMAND...: runs COMMAND with a display and this checkout's prefix, and ends both afterwards.
with_wine() {
    if [ -n "${TW_RUN:-}" ]; then
        "$@"
        return
    fi
    ensure_packages
    choose_runner
    mkdir -p "$wine_dir"
    (
        flock -n 9 || { say "Waiting for another run in this checkout" && flock 9; }
        open_session 9>&-
        "$@" 9>&-
    ) 9>"$wine_dir/session.lock"
}
