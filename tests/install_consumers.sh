#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks that the files of its
# kind of library landed and that the library carries none of the tests'
# entry points, and stages a /usr install with DESTDIR whose pkg-config
# files a distribution's pkg-config reads; then builds and runs consumers
# of that kind: a C++ and a C program through the CMake package and through
# pkg-config, checking that each links that kind, the C one also as GNU
# C89, where strict C89 and C90 stop at the header's #error, and in a shared
# build a Python program through ctypes. Then it configures a build of the
# sources of the other kind, with the same C++ compiler, flags and build
# type and no option for the tests, as where GoogleTest is missing, whose
# library and header directories are absolute paths into the same prefix,
# installs it there beside the first, and builds the C consumer against
# each kind: the CMake package's default and its static choice, and the two
# pkg-config modules; and against the archive, with -static and with
# -static-pie, with the build's flags and without.
#
#   install_consumers.sh source=DIR build=DIR cmake=CMAKE generator=NAME
#       build_type=TYPE kind=static|shared soversion=N version=X.Y.Z
#       bindir=DIR libdir=DIR includedir=DIR mandir=DIR docdir=DIR
#       cxx=CXX cxxflags=FLAGS cc=CC cflags=FLAGS [clibs=LIBRARIES]
#       [toolchain=FILE] [readelf=READELF] [nm=NM] [emulator=WORD...]
#       [env_option=OPTION] [python=PYTHON] [no_python=REASON]
#       [no_static=REASON]
#
# The directories are the build's own install directories, relative to the
# prefix; the build type may be empty. clibs are what a C program links
# beside the library, beyond what it names itself. A cross build names its
# toolchain file, which the consumers and the second build are configured
# with, the target's readelf and nm, and its emulator, a word a pair, which
# runs what was built; env_option is the emulator's option that sets a
# variable for its guest alone (qemu's -E). python is the interpreter that runs the Python
# consumer, in a shared build; without it, no_python says why there is none.
# no_static says why no program can be linked statically, as under a
# sanitizer, whose runtime must be loaded.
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
for key in source build cmake generator kind soversion version bindir libdir includedir mandir \
           docdir cxx cc; do
    [[ -n ${arg[$key]-} ]] || { echo "install_consumers: no $key=" >&2; exit 2; }
done
build=${arg[build]} cmake=${arg[cmake]} kind=${arg[kind]}
cxx=${arg[cxx]} cxxflags=${arg[cxxflags]-} cc=${arg[cc]} cflags=${arg[cflags]-} clibs=${arg[clibs]-}
readelf=${arg[readelf]:-readelf} nm=${arg[nm]:-nm}
toolchain=()
if [[ -n ${arg[toolchain]-} ]]; then toolchain=(-DCMAKE_TOOLCHAIN_FILE="${arg[toolchain]}"); fi
case $kind in
static) other=shared ;;
shared) other=static ;;
*) echo "install_consumers: kind=$kind is neither static nor shared" >&2; exit 2 ;;
esac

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
for key in bindir libdir includedir mandir docdir; do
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
bin=$prefix/${arg[bindir]} lib=$prefix/${arg[libdir]} include=$prefix/${arg[includedir]}
man=$prefix/${arg[mandir]} doc=$prefix/${arg[docdir]}
soname=libanyform_ctype.so.${arg[soversion]}
real=libanyform_ctype.so.${arg[version]}
archive=libanyform_ctype.a

"$cmake" --install "$build" --prefix "$prefix"

for file in "$bin/anyform" "$man/man1/anyform.1" "$include/anyform/ctype.h" \
            "$include/anyform/ctype.hpp" "$lib/pkgconfig/anyform-ctype.pc" \
            "$lib/cmake/anyform/anyformConfig.cmake" "$lib/cmake/anyform/anyformConfigVersion.cmake" \
            "$lib/cmake/anyform/anyform-ctype-$kind-targets.cmake" "$doc/LICENSE"; do
    [[ -f $file ]] || fail "${file#"$prefix"/} was not installed"
done
# The pkg-config files name the prefix they were installed under.
for pc in "$lib"/pkgconfig/anyform-ctype*.pc; do
    grep -qxF "prefix=$prefix" "$pc" || fail "${pc#"$prefix"/} does not name the prefix $prefix"
done

# A distribution's install: the prefix /usr, staged under DESTDIR, its
# pkg-config files read by a pkg-config that leaves out the system's own
# directories, as a distribution's does. A consumer then gets the library's
# name alone, and through the static module the archive's path.
echo "== a /usr install staged with DESTDIR"
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >/dev/null
system_pkg_config() {
    PKG_CONFIG_PATH=$stage/usr/${arg[libdir]}/pkgconfig \
        PKG_CONFIG_SYSTEM_LIBRARY_PATH=/usr/${arg[libdir]}:/usr/lib \
        PKG_CONFIG_SYSTEM_INCLUDE_PATH=/usr/${arg[includedir]} pkg-config "$@"
}
flags=$(system_pkg_config --cflags --libs anyform-ctype)
[[ $flags =~ ^\ *-lanyform_ctype\ *$ ]] ||
    fail "anyform-ctype of a /usr install gives '$flags', not -lanyform_ctype alone"
if [[ $kind == static ]]; then
    flags=$(system_pkg_config --cflags --libs anyform-ctype-static)
    [[ $flags =~ ^\ */usr/${arg[libdir]}/$archive\ *$ ]] ||
        fail "anyform-ctype-static of a /usr install gives '$flags', not /usr/${arg[libdir]}/$archive"
fi

# check_kind KIND: the files of one kind of library are installed: the
# archive, with its pkg-config module, or the shared object with its SONAME
# link and its namelink.
check_kind() {
    case $1 in
    static)
        [[ -f $lib/$archive && ! -L $lib/$archive ]] || fail "$archive was not installed"
        [[ -f $lib/pkgconfig/anyform-ctype-static.pc ]] || fail "anyform-ctype-static.pc was not installed"
        ;;
    shared)
        [[ -f $lib/$real && ! -L $lib/$real ]] || fail "$real was not installed"
        [[ -L $lib/$soname && $(readlink "$lib/$soname") == "$real" ]] ||
            fail "$soname is not a link to $real"
        [[ -L $lib/libanyform_ctype.so && $(readlink "$lib/libanyform_ctype.so") == "$soname" ]] ||
            fail "the namelink libanyform_ctype.so is not a link to $soname"
        "$readelf" -d "$lib/$real" | grep -qF "Library soname: [$soname]" ||
            fail "$real has no SONAME $soname"
        ;;
    esac
}
check_kind "$kind"
case $kind in
static)
    if compgen -G "$lib/libanyform_ctype.so*" >/dev/null; then fail "a static build installed a .so"; fi
    # Position-independent objects, so the archive links into a shared object.
    "$cxx" -shared -o "$work/whole.so" -Wl,--whole-archive "$lib/$archive" -Wl,--no-whole-archive ||
        fail "$archive does not link into a shared object"
    library=$lib/$archive
    ;;
shared)
    if [[ -e $lib/$archive ]]; then fail "a shared build installed $archive"; fi
    library=$lib/$real
    ;;
esac

# The installed library holds nothing that only the tests call, such as
# has_path, which the module's internal header keeps inline, among its local
# names either, and its fold table is no name a program's own could clash
# with.
symbols=$("$nm" -C "$library")
entry_points=$(grep -E ' anyform::has_path\(' <<<"$symbols" ||
               true)
[[ -z $entry_points ]] || fail "${library#"$prefix"/} holds what only the tests call:"$'\n'"$entry_points"
symbols=$("$nm" --extern-only --defined-only "$library")
if grep -qE ' charmap$' <<<"$symbols"; then fail "${library#"$prefix"/} exports its fold table, charmap"; fi

# The library's manual page, and a page for each name in its NAME section
# that points to it.
page=$man/man3/anyform-ctype.3
[[ -f $page ]] || fail "${page#"$prefix"/} was not installed"
for each in "$man/man1/anyform.1" "$page"; do
    [[ $(head -n 1 "$each") == *"\"anyform ${arg[version]}\""* ]] ||
        fail "${each#"$prefix"/} does not give the version ${arg[version]}"
done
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

# check_links PROGRAM KIND: a consumer links that kind: a shared one needs
# the SONAME, a static one does not.
check_links() {
    local needed
    needed=$("$readelf" -d "$1" | grep -cF "Shared library: [$soname]" || true)
    case $2 in
    static) ((needed == 0)) || fail "$1 needs $soname, though it was to link the archive" ;;
    shared) ((needed == 1)) || fail "$1 does not need $soname" ;;
    esac
}

# cmake_consumer LANGUAGE KIND [CMAKE-OPTION...]: builds the consumer in
# LANGUAGE, cxx or c, through the CMake package, checks that it links KIND,
# and runs it; it finds a shared library through the build's RUNPATH. The
# package is named by its directory: find_package searches a prefix's lib64
# only where the platform says so, and Debian's does not.
cmake_consumer() {
    local language=$1 kind=$2 dir=$work/$phase-cmake-$1-$2
    shift 2
    echo "== find_package(anyform) consumer in $language, $kind"
    case $language in
    cxx) "$cmake" -S "$here/consumer" -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" \
                  -DCMAKE_CXX_FLAGS="$cxxflags" -Danyform_DIR="$lib/cmake/anyform" \
                  "${toolchain[@]}" "$@" ;;
    c) "$cmake" -S "$here/consumer/c" -B "$dir" -DCMAKE_C_COMPILER="$cc" \
                -DCMAKE_C_FLAGS="$cflags" -DCMAKE_C_STANDARD_LIBRARIES="$clibs" \
                -Danyform_DIR="$lib/cmake/anyform" "${toolchain[@]}" "$@" ;;
    esac
    "$cmake" --build "$dir"
    check_links "$dir/app" "$kind"
    run "$dir/app"
}

# pkg_config_consumer LANGUAGE MODULE KIND: builds the consumer in LANGUAGE
# through the pkg-config module installed in the prefix, checks that it
# links KIND, and runs it; a shared library is found through
# LD_LIBRARY_PATH, as pkg-config gives no rpath.
pkg_config_consumer() {
    local language=$1 module=$2 kind=$3 app=$work/$phase-pkg-config-$1-$2 flags
    echo "== pkg-config $module consumer in $language, $kind"
    flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs "$module")
    [[ $(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --modversion "$module") == "${arg[version]}" ]] ||
        fail "$module does not give the version ${arg[version]}"
    # shellcheck disable=SC2086 # the flags are words
    case $language in
    cxx) "$cxx" -std=c++11 -Wall -Wextra -Wpedantic -Werror $cxxflags "$here/consumer/app.cpp" \
                $flags -o "$app" ;;
    c) "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags "$here/consumer/c/app.c" $flags \
             $clibs -o "$app" ;;
    esac
    check_links "$app" "$kind"
    run_setting LD_LIBRARY_PATH="$lib" "$app"
}

# The build's own kind, alone in the prefix; the C program takes the
# module meant for that kind.
phase=alone
cmake_consumer cxx "$kind"
cmake_consumer c "$kind"
pkg_config_consumer cxx anyform-ctype "$kind"
module=anyform-ctype
[[ $kind == static ]] && module=anyform-ctype-static
pkg_config_consumer c "$module" "$kind"

# The C header before C99: strict C89 and C90 stop at its #error, which
# says what it needs, rather than at errors about bool and inline; GNU C89
# has both, and the consumer builds and runs there.
echo "== the C consumer as GNU C89, and not as C89 or C90"
flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs "$module")
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=gnu89 -Wall -Wextra -Werror $cflags "$here/consumer/c/app.c" $flags $clibs \
      -o "$work/app-gnu89"
run_setting LD_LIBRARY_PATH="$lib" "$work/app-gnu89"
for std in c89 c90; do
    # shellcheck disable=SC2086 # the flags are words
    if output=$("$cc" -std=$std $cflags -fsyntax-only "$here/consumer/c/app.c" $flags 2>&1); then
        fail "the C consumer compiled as $std"
    fi
    [[ $output == *'<anyform/ctype.h> needs C99'* ]] ||
        fail "as $std, <anyform/ctype.h> did not say that it needs C99:"$'\n'"$output"
done

# ctypes loads neither an archive nor a foreign CPU's library.
if [[ $kind == shared ]]; then
    if [[ -n ${arg[python]-} ]]; then
        echo "== Python consumer"
        "${arg[python]}" "$here/consumer/app.py" "$lib/$soname"
    else
        echo "install_consumers: not running the Python consumer: ${arg[no_python]-no python= given}"
    fi
fi

# A component the package does not have fails, and the message names the
# components there are.
echo "== find_package(anyform) of a component it does not have"
mkdir -p "$work/unknown"
cat >"$work/unknown/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.21)
project(unknown_component NONE)
find_package(anyform 2.0 CONFIG REQUIRED COMPONENTS ctype nosuch)
END
if output=$("$cmake" -S "$work/unknown" -B "$work/unknown/build" \
                     -Danyform_DIR="$lib/cmake/anyform" 2>&1); then
    fail "find_package(anyform COMPONENTS nosuch) succeeded"
fi
# CMake wraps the message's lines.
[[ $(tr -s ' \n' ' ' <<<"$output") == *"no component 'nosuch'; its components are: ctype"* ]] ||
    fail "find_package(anyform COMPONENTS nosuch) did not name the components:"$'\n'"$output"

# The other kind, into the same prefix, with absolute library and header
# directories, which the pkg-config files name as they are, not under the
# prefix. It is configured as a packager does, with no option for the tests,
# and as where GoogleTest is missing: a plain configure builds no tests.
echo "== the $other library beside the $kind one, with absolute directories"
shared=OFF
[[ $other == shared ]] && shared=ON
"$cmake" -S "${arg[source]}" -B "$work/other-build" -G "${arg[generator]}" "${toolchain[@]}" \
         -DCMAKE_BUILD_TYPE="${arg[build_type]-}" -DCMAKE_CXX_COMPILER="$cxx" \
         -DCMAKE_CXX_FLAGS="$cxxflags" -DBUILD_SHARED_LIBS="$shared" \
         -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
         -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$lib" \
         -DCMAKE_INSTALL_INCLUDEDIR="$include"
"$cmake" --build "$work/other-build"
"$cmake" --install "$work/other-build"
check_kind static
check_kind shared
[[ -f $lib/cmake/anyform/anyform-ctype-$other-targets.cmake ]] ||
    fail "anyform-ctype-$other-targets.cmake was not installed"
modules=(anyform-ctype)
[[ $other == static ]] && modules+=(anyform-ctype-static)
for module in "${modules[@]}"; do
    pc=$lib/pkgconfig/$module.pc
    grep -qxF "includedir=$include" "$pc" || fail "$pc names another includedir"
    grep -qxF "libdir=$lib" "$pc" || fail "$pc names another libdir"
done

# The CMake package gives the shared library unless asked for the static
# one; anyform-ctype gives the shared one and anyform-ctype-static the archive.
phase=both
cmake_consumer c shared
cmake_consumer c static -Danyform_USE_STATIC_LIBS=ON
pkg_config_consumer c anyform-ctype shared
pkg_config_consumer c anyform-ctype-static static

# A static program, linked with -static or -static-pie, applies the
# routines' relocations before the C library has set up thread-local
# storage, and its start runs their resolvers then: the C consumer, which
# calls every routine, against the archive, with the build's flags and
# without them, as a program built otherwise (without LTO, say) links it.
# static_program LINK NAME FLAGS: links it with LINK and FLAGS, checks that
# it needs no shared library, and runs it.
static_program() {
    local link=$1 flags=$3 app=$work/static$1-$2 module_flags
    echo "== static C consumer, $link, ${flags:-no flags}"
    module_flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs anyform-ctype-static)
    # shellcheck disable=SC2086 # the flags are words
    "$cc" -std=c99 $flags "$here/consumer/c/app.c" $module_flags $clibs "$link" -o "$app"
    if "$readelf" -d "$app" | grep -qF '(NEEDED)'; then fail "$app needs a shared library"; fi
    run "$app" || fail "the static C consumer, $link, ${flags:-no flags}, ended with status $?"
}
if [[ -n ${arg[no_static]-} ]]; then
    echo "install_consumers: not linking static programs: ${arg[no_static]}"
else
    for link in -static -static-pie; do
        static_program "$link" build "$cflags"
        if [[ -n $cflags ]]; then static_program "$link" plain ""; fi
    done
fi
