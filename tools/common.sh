# Places, messages and the cache, for the other helpers of ./dev.

cache=${TW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick-bridge}
build_dir=$root/build
bin=$build_dir/bin
run_exe=$root/tools/run-exe
mkdir -p "$cache"

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'dev: %s\n' "$*" >&2 && exit 1; }

# step TITLE COMMAND...: runs a long step quietly, and shows the end of its output only when it fails.
step() {
    local title=$1 log status
    shift
    say "$title"
    log=$(mktemp)
    # Run in the background and waited for, since `set -e` has no effect on the left of `||`.
    ("$@") >"$log" 2>&1 </dev/null &
    wait $! && status=0 || status=$?
    [ $status = 0 ] || tail -n 40 "$log" >&2
    rm -f "$log"
    [ $status = 0 ] || die "this step failed: $title"
}

# cache_folder NAME: the folder for NAME, keyed on the configuration given on standard input.
cache_folder() { echo "$cache/$1-$(sha256sum | cut -c1-12)"; }

# fill_once FOLDER TITLE COMMAND...: has COMMAND fill a folder of the cache, unless any checkout already did.
fill_once() {
    local folder=$1 lock
    shift
    [ ! -e "$folder/.complete" ] || return 0
    exec {lock}>"$folder.lock"
    flock "$lock"
    if [ ! -e "$folder/.complete" ]; then
        rm -rf "$folder"
        mkdir -p "$folder"
        step "$@"
        touch "$folder/.complete"
    fi
    exec {lock}>&-
}
