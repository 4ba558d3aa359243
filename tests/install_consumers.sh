#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks that the files of its
# kind of library landed and that the library carries none of the tests'
# entry points, then builds and runs one consumer through the CMake
# package and one through pkg-config, and checks that each links that kind.
# Then it configures a second build of the sources, with the same compiler,
# flags, build type and kind, whose library and header directories are
# absolute paths, installs it and builds the pkg-config consumer against it.
#
#   install_consumers.sh source=DIR build=DIR cmake=CMAKE generator=NAME
#       build_type=TYPE kind=static|shared soversion=N version=X.Y.Z
#       bindir=DIR libdir=DIR includedir=DIR mandir=DIR cxx=CXX cxxflags=FLAGS
#       [toolchain=FILE] [readelf=READELF] [nm=NM] [emulator=WORD...] [env_option=OPTION]
#
# The directories are the build's own install directories, relative to the
# prefix; the build type may be empty. A cross build names its toolchain
# file, which the consumers and the second build are configured with, the
# target's readelf and nm, and its emulator, a word a pair, which runs what was
# built; env_option is the emulator's option that sets a variable for its
# guest alone (qemu's -E).
set -euo pipefail

declare -A arg
emulator=()
for pair in "$@"; do
    [[ $pair == *=* ]] || { echo "install_consumers: not KEY=VALUE: $pair" >&2; exit 2; }
    if [[ $pair == emulator=* ]]; then
        emulator+=("${pair#*=}")
    else
        arg[${pair%%=*}]=${pair#*=}
    fi
done
for key in source build cmake generator kind soversion version bindir libdir includedir mandir cxx; do
    [[ -n ${arg[$key]-} ]] || { echo "install_consumers: no $key=" >&2; exit 2; }
done
build=${arg[build]} cmake=${arg[cmake]} kind=${arg[kind]} cxx=${arg[cxx]} cxxflags=${arg[cxxflags]-}
readelf=${arg[readelf]:-readelf} nm=${arg[nm]:-nm}
toolchain=()
if [[ -n ${arg[toolchain]-} ]]; then toolchain=(-DCMAKE_TOOLCHAIN_FILE="${arg[toolchain]}"); fi

fail() { echo "install_consumers: $*" >&2; exit 1; }

# run PROGRAM ARG...: runs a program that was built, under the emulator if
# there is one. run_setting VARIABLE=VALUE PROGRAM ARG... sets a variable
# for the program, and not for the emulator where it can tell them apart.
run() { "${emulator[@]}" "$@"; }
run_setting() {
    local setting=$1
    shift
    if ((${#emulator[@]} > 0)) && [[ -n ${arg[env_option]-} ]]; then
        "${emulator[@]}" "${arg[env_option]}" "$setting" "$@"
    else
        env "$setting" "${emulator[@]}" "$@"
    fi
}

# An absolute directory would install outside the temporary prefix.
for key in bindir libdir includedir mandir; do
    if [[ ${arg[$key]} == /* ]]; then
        echo "install_consumers: skipped: $key ${arg[$key]} is absolute, so the build cannot be" \
             "installed under a temporary prefix"
        exit 77
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DESTDIR
prefix=$work/prefix
bin=$prefix/${arg[bindir]} lib=$prefix/${arg[libdir]}
include=$prefix/${arg[includedir]} man=$prefix/${arg[mandir]}

"$cmake" --install "$build" --prefix "$prefix"

for file in "$bin/anyform" "$man/man1/anyform.1" "$include/anyform/ctype.hpp" \
            "$lib/pkgconfig/anyform-ctype.pc" "$lib/cmake/anyform/anyformConfig.cmake" \
            "$lib/cmake/anyform/anyformConfigVersion.cmake" \
            "$lib/cmake/anyform/anyformTargets.cmake"; do
    [[ -f $file ]] || fail "${file#"$prefix"/} was not installed"
done

# One kind of library per prefix: the archive, or the shared object with
# its SONAME link and its namelink.
soname=libanyform_ctype.so.${arg[soversion]}
case $kind in
static)
    [[ -f $lib/libanyform_ctype.a && ! -L $lib/libanyform_ctype.a ]] ||
        fail "libanyform_ctype.a was not installed"
    if compgen -G "$lib/libanyform_ctype.so*" >/dev/null; then fail "a static build installed a .so"; fi
    # Position-independent objects, so the archive links into a shared object.
    "$cxx" -shared -o "$work/whole.so" \
           -Wl,--whole-archive "$lib/libanyform_ctype.a" -Wl,--no-whole-archive ||
        fail "libanyform_ctype.a does not link into a shared object"
    ;;
shared)
    real=libanyform_ctype.so.${arg[version]}
    [[ -f $lib/$real && ! -L $lib/$real ]] || fail "$real was not installed"
    [[ -L $lib/$soname && $(readlink "$lib/$soname") == "$real" ]] ||
        fail "$soname is not a link to $real"
    [[ -L $lib/libanyform_ctype.so && $(readlink "$lib/libanyform_ctype.so") == "$soname" ]] ||
        fail "the namelink libanyform_ctype.so is not a link to $soname"
    "$readelf" -d "$lib/$real" | grep -qF "Library soname: [$soname]" || fail "$real has no SONAME $soname"
    if [[ -e $lib/libanyform_ctype.a ]]; then fail "a shared build installed libanyform_ctype.a"; fi
    ;;
*) fail "kind=$kind is neither static nor shared" ;;
esac

# The installed library holds none of the entry points the tests reach each
# path by, among its local names either, and its fold table is no name a
# program's own could clash with.
library=$lib/libanyform_ctype.a
[[ $kind == shared ]] && library=$lib/$real
symbols=$("$nm" -C "$library")
entry_points=$(grep -E ' anyform::(str(n)?(case)?cmp_on<|has_path\(|chosen_path\()' <<<"$symbols" ||
               true)
[[ -z $entry_points ]] || fail "${library#"$prefix"/} holds the tests' entry points:"$'\n'"$entry_points"
symbols=$("$nm" --extern-only --defined-only "$library")
if grep -qE ' charmap$' <<<"$symbols"; then fail "${library#"$prefix"/} exports its fold table, charmap"; fi

# The library's manual page, and a page for each name in its NAME section
# that points to it.
page=$man/man3/anyform-ctype.3
[[ -f $page ]] || fail "${page#"$prefix"/} was not installed"
name_section=$(sed -n '/^\.SH NAME$/,/\\-/{/^\.SH/d;p}' "$page" | tr '\n' ' ')
IFS=', ' read -ra names <<<"${name_section%%\\-*}"
((${#names[@]} > 1)) || fail "no names in the NAME section of anyform-ctype.3"
for name in "${names[@]}"; do
    [[ $name == anyform-ctype ]] && continue
    link=$man/man3/$name.3
    [[ -f $link && $(<"$link") == '.so man3/anyform-ctype.3' ]] ||
        fail "man3/$name.3 does not point to anyform-ctype.3"
done
if command -v man >/dev/null; then
    for name in "${names[@]}"; do
        [[ $(man -M "$man" -w 3 "$name") == "$page" ]] || fail "man $name does not find $page"
    done
else
    echo "install_consumers: man is not installed; not asking it for the pages"
fi

line=$(run "$bin/anyform" abc)
[[ $line == '(:any :size 3 :bytes #( 97 98 99 ) )' ]] || fail "installed anyform printed: $line"

# A consumer links the installed kind: a shared one needs the SONAME, a
# static one does not.
check_links() {
    local needed
    needed=$("$readelf" -d "$1" | grep -cF "Shared library: [$soname]" || true)
    case $kind in
    static) ((needed == 0)) || fail "$1 needs $soname, though the install is static" ;;
    shared) ((needed == 1)) || fail "$1 does not need $soname" ;;
    esac
}

# The package is named by its directory: find_package searches a prefix's
# lib64 only where the platform says so, and Debian's does not.
echo "== find_package(anyform) consumer"
"$cmake" -S "$here/consumer" -B "$work/cmake" -Danyform_DIR="$lib/cmake/anyform" \
         "${toolchain[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags"
"$cmake" --build "$work/cmake"
check_links "$work/cmake/app"
run "$work/cmake/app"  # finds a shared library through the build's RUNPATH

# pkg_config_consumer LIBDIR OUTPUT: builds the consumer through the
# pkg-config file installed in LIBDIR, and runs it; a shared library is
# found through LD_LIBRARY_PATH, as pkg-config gives no rpath.
pkg_config_consumer() {
    local flags
    flags=$(PKG_CONFIG_PATH=$1/pkgconfig pkg-config --cflags --libs anyform-ctype)
    # shellcheck disable=SC2086 # the flags are words
    "$cxx" -std=c++11 -Wall -Wextra -Wpedantic -Werror $cxxflags "$here/consumer/app.cpp" $flags \
           -o "$2"
    check_links "$2"
    run_setting LD_LIBRARY_PATH="$1" "$2"
}

echo "== pkg-config consumer"
pkg_config_consumer "$lib" "$work/app"

# The pkg-config file names an absolute directory as it is, not under the
# prefix.
echo "== pkg-config consumer of an install with absolute directories"
absolute=$work/absolute
shared=OFF
[[ $kind == shared ]] && shared=ON
"$cmake" -S "${arg[source]}" -B "$work/absolute-build" -G "${arg[generator]}" "${toolchain[@]}" \
         -DCMAKE_BUILD_TYPE="${arg[build_type]-}" -DCMAKE_CXX_COMPILER="$cxx" \
         -DCMAKE_CXX_FLAGS="$cxxflags" -DBUILD_SHARED_LIBS="$shared" -DANYFORM_BUILD_TESTS=OFF \
         -DCMAKE_INSTALL_PREFIX="$absolute" -DCMAKE_INSTALL_LIBDIR="$absolute/abs/lib" \
         -DCMAKE_INSTALL_INCLUDEDIR="$absolute/abs/include"
"$cmake" --build "$work/absolute-build"
"$cmake" --install "$work/absolute-build"
pc=$absolute/abs/lib/pkgconfig/anyform-ctype.pc
grep -qxF "includedir=$absolute/abs/include" "$pc" || fail "$pc names another includedir"
grep -qxF "libdir=$absolute/abs/lib" "$pc" || fail "$pc names another libdir"
pkg_config_consumer "$absolute/abs/lib" "$work/absolute-app"
