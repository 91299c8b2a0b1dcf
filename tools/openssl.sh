# OpenSSL 3.5 for MinGW, which Debian does not ship: built once from Debian's source package.

# Without no-pinshared the DLL could never unload; without no-atexit its host would crash at exit. Without Windows XP
# as the target, OpenSSL's locks import functions that XP and Server 2003 lack, and the DLL would not load there.
openssl_options=(mingw --cross-compile-prefix=i686-w64-mingw32- --libdir=lib no-shared no-pinshared no-atexit
    no-autoload-config no-dso no-engine no-module no-legacy no-async no-comp no-quic no-apps no-docs no-tests
    -D_WIN32_WINNT=0x0501)
openssl_dir=$(cache_folder openssl-3.5 <<<"${openssl_options[*]}")

build_openssl() {
    mkdir "$openssl_dir/work"
    cd "$openssl_dir/work"
    apt_source deb-src trixie bookworm >sources.list
    apt_source deb-src trixie-security bookworm-security >>sources.list
    private_apt_get update
    private_apt_get source --download-only --tar-only openssl
    mkdir source
    tar -xf openssl_3.5.*.orig.tar.gz -C source --strip-components=1
    cd source
    ./Configure "${openssl_options[@]}" --prefix="$openssl_dir"
    make -j"$(nproc)" build_libs
    make install_dev
    # The licence goes out with every copy of the DLL; the rest of the source is not needed again.
    cp LICENSE.txt "$openssl_dir/LICENSE.txt"
    rm -rf "$openssl_dir/work"
}

ensure_openssl() { fill_once "$openssl_dir" "Building OpenSSL for MinGW (once, a minute or two)" build_openssl; }
