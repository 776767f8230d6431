#!/usr/bin/env bash
# package_test.sh contents|install BUILD_DIR WORK_DIR VERSION
#
# contents: builds both packages from the built tree with cpack, checks their file lists,
#   control data and store info, validates the desktop entries and the metainfo, runs lintian
#   (errors fail; warnings are printed) and runs the packaged binary.
# install (root only, else skipped with status 77): installs the Debian package with apt-get,
#   starts /usr/bin/piaoju --version, then the installed program offscreen as a fresh user
#   until its login dialog has opened the database of a newly laid-out data folder; removes
#   the package and whatever apt brought with it, leaving the machine's package list as it was.
set -euo pipefail
mode=$1 build=$2 work=$(realpath -m "$3") version=$4
appid=org.piaoju.piaoju
deb=$work/deb/piaoju_${version}_amd64.deb

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files (not folders) of a package, one a line, without the leading ".".
files_of() {
    dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\.||' | sort
}

expect_files() {
    local package=$1
    shift
    diff -u <(printf '%s\n' "$@" | sort) <(files_of "$package") ||
        fail "$(basename "$package"): the file list differs (- expected, + packaged)"
}

# Only the control data that dpkg needs: no script that changes the system.
expect_no_scripts() {
    local control=$work/control-$(basename "$1")
    rm -rf "$control"
    dpkg-deb -e "$1" "$control"
    local extra
    extra=$(ls "$control" | grep -vx -e control -e md5sums || true)
    [ -z "$extra" ] || fail "$(basename "$1") has maintainer scripts: $extra"
}

contents() {
    rm -rf "$work"
    mkdir -p "$work"
    cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack-deb.log" ||
        { cat "$work/cpack-deb.log"; fail "cpack (Debian layout)"; }
    cpack --config "$build/CPackConfig.cmake" -B "$work/store" -D CPACK_PIAOJU_STORE=ON \
        >"$work/cpack-store.log" || { cat "$work/cpack-store.log"; fail "cpack (store layout)"; }
    [ -f "$deb" ] || fail "no $deb: $(ls "$work/deb")"
    local store
    store=$(ls "$work/store/${appid}_"*_amd64.deb 2>/dev/null) ||
        fail "no store package: $(ls "$work/store")"

    expect_files "$deb" \
        /usr/bin/piaoju /usr/bin/piaoju-admin /usr/libexec/piaoju/piaoju-inspect \
        /usr/share/piaoju/report/st.rmf /usr/share/piaoju/report/fpsy.rmf \
        /usr/share/applications/$appid.desktop \
        /usr/share/icons/hicolor/scalable/apps/$appid.svg \
        /usr/share/icons/hicolor/48x48/apps/$appid.png \
        /usr/share/icons/hicolor/128x128/apps/$appid.png \
        /usr/share/metainfo/$appid.metainfo.xml \
        /usr/share/man/man1/piaoju.1.gz /usr/share/man/man1/piaoju-admin.1.gz \
        /usr/share/man/zh_CN/man1/piaoju.1.gz /usr/share/man/zh_CN/man1/piaoju-admin.1.gz \
        /usr/share/doc/piaoju/copyright /usr/share/doc/piaoju/changelog.gz \
        /usr/share/bash-completion/completions/piaoju-admin
    local opt=/opt/apps/$appid
    expect_files "$store" \
        $opt/info \
        $opt/files/bin/piaoju $opt/files/bin/piaoju-admin $opt/files/libexec/piaoju/piaoju-inspect \
        $opt/files/share/piaoju/report/st.rmf $opt/files/share/piaoju/report/fpsy.rmf \
        $opt/files/doc/copyright $opt/files/doc/changelog.gz \
        $opt/entries/applications/$appid.desktop \
        $opt/entries/icons/hicolor/scalable/apps/$appid.svg \
        $opt/entries/icons/hicolor/48x48/apps/$appid.png \
        $opt/entries/icons/hicolor/128x128/apps/$appid.png
    expect_no_scripts "$deb"
    expect_no_scripts "$store"

    # Libraries found in the binaries, fonts and Qt's translations named; no build tools.
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for needed in libqt6widgets6 libqt6printsupport6 libqt6sql6 libsqlcipher0 libsodium23 \
        fonts-arphic-uming fonts-dejavu-core qt6-translations-l10n; do
        grep -qw -- "$needed" <<<"$depends" || fail "Depends lacks $needed"
    done
    if grep -Eqw -- '[a-z0-9.+-]*-dev|g\+\+|gcc|cmake|ninja-build|pkg-config' <<<"$depends"; then
        fail "Depends names a build tool"
    fi
    [ "$(dpkg-deb -f "$store" Depends)" = "$depends" ] || fail "the store package depends otherwise"
    [ "$(dpkg-deb -f "$store" Package)" = "$appid" ] || fail "the store package is not named $appid"

    local root=$work/root store_root=$work/store-root
    rm -rf "$root" "$store_root"
    dpkg-deb -x "$deb" "$root"
    dpkg-deb -x "$store" "$store_root"
    desktop-file-validate "$root/usr/share/applications/$appid.desktop"
    desktop-file-validate "$store_root$opt/entries/applications/$appid.desktop"
    grep -qx "Exec=piaoju" "$root/usr/share/applications/$appid.desktop" || fail "Exec of the .deb"
    grep -qx "Exec=$opt/files/bin/piaoju" "$store_root$opt/entries/applications/$appid.desktop" ||
        fail "Exec of the store package"
    grep -qx "Name=机打票据管理系统" "$root/usr/share/applications/$appid.desktop" || fail "Name"
    appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$appid.metainfo.xml" ||
        fail "appstreamcli validate"

    # The store's description of the package.
    /usr/bin/python3 - "$store_root$opt/info" "$appid" <<'EOF' || fail "store info"
import json, re, sys
info = json.load(open(sys.argv[1], encoding="utf-8"))
assert info["appid"] == sys.argv[2], info
assert info["name"] == "机打票据管理系统", info
assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", info["version"]), info
assert info["arch"] == ["amd64"], info
assert info["permissions"] and not any(info["permissions"].values()), info
EOF

    # What the package carries runs: stripped, with its libraries.
    "$root/usr/bin/piaoju" --version | grep -qx "piaoju $version" || fail "packaged piaoju --version"
    "$root/usr/bin/piaoju-admin" capitals 12.5 | grep -qx 壹拾贰圆伍角 || fail "packaged piaoju-admin"

    # Errors fail; warnings and notes are said, and the note of the change lists them.
    lintian --fail-on error --display-level '>=warning' "$deb" ||
        fail "lintian found errors"
    # The store package's only errors are the layout the stores demand: every file under
    # /opt/apps, the copyright and changelog there rather than in /usr/share/doc.
    local store_errors
    store_errors=$(lintian --display-level '>=error' "$store" 2>/dev/null | grep '^E:' |
        grep -v -e ' dir-or-file-in-opt ' -e ' no-copyright-file$' -e ' no-changelog ' || true)
    [ -z "$store_errors" ] || fail "lintian on the store package: $store_errors"
    echo "package_contents: $(basename "$deb") $(stat -c %s "$deb") bytes," \
        "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
}

install_test() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: installing the package with apt-get needs root"
        exit 77
    fi
    if dpkg-query -W -f='${Status}\n' piaoju $appid 2>/dev/null | grep -q 'ok installed'; then
        echo "skipped: a piaoju package is installed on this machine and the test would remove it"
        exit 77
    fi
    [ -f "$deb" ] || fail "no $deb (package_contents makes it)"
    export DEBIAN_FRONTEND=noninteractive
    local before=$work/packages-before after=$work/packages-after
    dpkg-query -W -f='${binary:Package}\n' | sort >"$before"
    home=$(mktemp -d)
    chmod 755 "$home"
    program=
    cleanup() {
        if [ -n "$program" ]; then
            kill "$program" 2>/dev/null || true
            wait "$program" 2>/dev/null || true
        fi
        rm -rf "$home"
        dpkg-query -W -f='${binary:Package}\n' | sort >"$after"
        local added
        added=$(comm -13 "$before" "$after" | tr '\n' ' ')
        [ -z "$added" ] || apt-get purge -y -qq $added >/dev/null
    }
    trap cleanup EXIT

    apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 ||
        { cat "$work/apt-install.log"; fail "apt-get install"; }
    echo "apt-get installed: $(comm -13 "$before" <(dpkg-query -W -f='${binary:Package}\n' | sort) | tr '\n' ' ')"
    /usr/bin/piaoju --version | grep -qx "piaoju $version" || fail "/usr/bin/piaoju --version"

    # A fresh user without privileges (nobody, who owns only the new HOME): what the package
    # installed must be readable by anybody. The login dialog opens the database when it
    # shows, so the database open in the process after the lay-out says the dialog is up.
    local data=$home/.local/share/piaoju
    chown 65534:65534 "$home"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -u PIAOJU_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
        -u XDG_RUNTIME_DIR HOME="$home" QT_QPA_PLATFORM=offscreen \
        /usr/bin/piaoju >"$work/start.log" 2>&1 &
    program=$!
    local up=
    for _ in $(seq 600); do
        kill -0 "$program" 2>/dev/null || { cat "$work/start.log"; fail "the installed program ended"; }
        # backup/ comes last in the lay-out, after the new database is closed again.
        if [ -d "$data/backup" ] && ls -l "/proc/$program/fd" | grep -q " -> $data/kbwDemo.mdb$"; then
            up=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$up" ] || { cat "$work/start.log"; fail "no login dialog over $data within a minute"; }
    for f in kbwDemo.mdb piaoju.ini report/st.rmf; do
        [ -s "$data/$f" ] || fail "the data folder lacks $f"
    done
    [ -d "$data/backup" ] || fail "the data folder lacks backup/"
    [ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not private: $(stat -c %a "$data")"
    cmp -s "$data/report/st.rmf" /usr/share/piaoju/report/st.rmf || fail "the template differs"
    [ ! -e /usr/bin/piaoju.ini ] && [ ! -e /usr/bin/kbwDemo.mdb ] || fail "files made in /usr/bin"
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=

    apt-get purge -y -qq piaoju >/dev/null || fail "apt-get purge"
    [ ! -e /usr/bin/piaoju ] || fail "/usr/bin/piaoju is still there"
    trap - EXIT
    cleanup
    diff -u "$before" "$after" || fail "the installed packages differ from before"
    echo "package_install: installed, started, laid out $data, removed"
}

case $mode in
    contents) contents ;;
    install) install_test ;;
    *) fail "unknown mode $mode" ;;
esac
