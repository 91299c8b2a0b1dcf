# Debian packages: installing ours, and fetching from other suites without touching the machine's apt set-up.

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
    local wanted installed
    wanted=$(grep -vE '^(#|$)' "$root/tools/packages.txt")
    installed=$(dpkg-query -W -f '${db:Status-Status} ${Package}\n${db:Status-Status} ${Package}:${Architecture}\n' |
        sed -n 's/^installed //p')
    comm -23 <(sort <<<"$wanted") <(sort -u <<<"$installed")
}

install_packages() {
    as_root dpkg --add-architecture i386
    # An unrelated source that is out of reach must not stop us; a package that cannot be had fails below.
    as_root apt-get update || true
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends "$@"
}

ensure_packages() {
    local lock missing
    command -v dpkg-query >/dev/null || die "the set-up needs Debian 12"
    [ -n "$(missing_packages)" ] || return 0
    exec {lock}>"$cache/packages.lock"
    flock "$lock"
    mapfile -t missing < <(missing_packages)
    if [ ${#missing[@]} -gt 0 ]; then
        as_root true || die "installing packages needs root or sudo: ${missing[*]}"
        step "Installing ${#missing[@]} Debian packages (a minute or two)" install_packages "${missing[@]}"
    fi
    exec {lock}>&-
}

# mirror_of CODENAME: the address from which this machine takes that suite.
mirror_of() {
    apt-get indextargets --no-release-info --format '$(RELEASE) $(REPO_URI)' |
        awk -v suite="$1" '$1 == suite && !found { print $2; found = 1 }'
}

# apt_source deb|deb-src SUITE LIKE: a source line for SUITE on the mirror of the suite LIKE.
apt_source() {
    local mirror
    mirror=$(mirror_of "$3")
    [ -n "$mirror" ] || die "this machine has no apt source for $3"
    echo "$1 [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $2 main"
}

# private_apt_get ARGS...: apt-get on ./sources.list, with its state in the current folder.
private_apt_get() {
    mkdir -p lists/partial no-sources
    apt-get -o Dir::Etc::SourceList="$PWD/sources.list" -o Dir::Etc::SourceParts="$PWD/no-sources" \
        -o Dir::State::Lists="$PWD/lists" -o Dir::Cache="$PWD" -o Acquire::Languages=none \
        -o APT::Sandbox::User="$(id -un)" "$@"
}
