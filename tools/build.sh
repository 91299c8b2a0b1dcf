# Building, testing, measuring, formatting and linting.

configure() {
    ensure_packages
    ensure_openssl
    if [ ! -e "$build_dir/build.ninja" ] || ! grep -qF "=$openssl_dir" "$build_dir/CMakeCache.txt"; then
        step "Configuring" cmake -S "$root" --preset "${preset:-default}" -DTW_OPENSSL_DIR="$openssl_dir"
    fi
}

build() {
    configure
    flock "$build_dir/build.lock" cmake --build "$build_dir" --target "${@:-product}" >&2 || die "the build failed"
}

# Each test's label is the target that builds what it needs.
targets_of_tests() {
    ctest --test-dir "$build_dir" -R "$1" --print-labels | sed -n 's/^  //p'
}

run_tests() {
    local targets=(all)
    if [ -n "$1" ]; then
        build build.ninja
        mapfile -t targets < <(targets_of_tests "$1")
        [ ${#targets[@]} -gt 0 ] || die "no test matches '$1'"
    fi
    build "${targets[@]}"
    with_wine ctest --test-dir "$build_dir" -R "${1:-.}" -j "$(nproc)" --output-on-failure --no-tests=error
}

run_demo() {
    build product
    with_wine "$run_exe" "$bin/tw-host.exe" "$@"
}

run_benches() {
    build tw-bench
    with_wine "$run_exe" "$bin/tw-bench.exe" "$@"
}

run_sweep() {
    local preset=checked build_dir=$root/build/checked
    build tw-sweep
    with_wine "$run_exe" "$build_dir/bin/tw-sweep.exe" "$@"
}

sources() { git -C "$root" ls-files --cached --others --exclude-standard --deduplicate -- "$@"; }

format() {
    local mode=(-i)
    [ "${1:-}" != --check ] || mode=(--dry-run --Werror)
    ensure_packages
    cd "$root"
    sources '*.c' '*.cpp' '*.h' | xargs -r -n 16 -P "$(nproc)" clang-format "${mode[@]}" ||
        die "the formatting is off: run ./dev format"
}

# Runs clang-tidy on the product's sources, or on the given ones.
lint() {
    local flags=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-Wno-everything) folder
    [ $# -gt 0 ] || set -- {bridge,strings,portable,windows,platform}/'*.cpp'
    build build.ninja
    for folder in /usr/lib/gcc/i686-w64-mingw32/*-win32/include/c++{,/i686-w64-mingw32}; do
        flags+=("--extra-arg=-isystem$folder")
    done
    say "Running clang-tidy"
    cd "$root"
    sources "$@" | xargs -r -n 1 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet "${flags[@]}" 2>&1 |
        sed '/^[0-9]* warnings\? generated/d' || die "clang-tidy found faults"
}
