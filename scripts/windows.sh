#!/usr/bin/env bash
# The Windows program, cross-built on Debian 12 (see README.md, "Windows"):
#   1. installs what is missing (MinGW-w64, Wine, NSIS and what the source builds need),
#   2. builds the dependencies from Debian 12's source packages into a cache (once; long),
#   3. cross-builds the program and its tests into build-win64/,
#   4. lays out the portable folder and packs dist/QENTA-Pruefungen-<version>-win64.zip,
#   5. makes the installer dist/QENTA-Pruefungen-<version>-win64-setup.exe with NSIS,
#   6. runs the QtTest suite under Wine and starts the packed qenta.exe under Wine.
# Options:
#   --deps-only           stop after step 2
#   --deps-archive FILE   pack the complete dependency cache into FILE (a folder: the archive's own
#                         name inside it) and stop
#   --core-tests          run only the core tests under Wine
#   --no-tests            skip step 6
# Environment:
#   QENTA_WIN64_CACHE     cache folder (default ~/.cache/qenta-win64)
#   QENTA_WIN64_DEPS      an archive made by --deps-archive: used instead of building
#   QENTA_WIN64_JOBS      parallel jobs (default: number of cores)
set -euo pipefail
# The whole script is one block, read before it runs: editing it while a long build runs is safe.
{
cd "$(dirname "$0")/.."
root=$PWD
source scripts/windows-recipe.sh

deps_only=0 archive_out="" tests=all
while [ $# -gt 0 ]; do
  case $1 in
    --deps-only) deps_only=1 ;;
    --deps-archive) archive_out=${2:?--deps-archive needs a file}; shift ;;
    --core-tests) tests=core ;;
    --no-tests) tests=none ;;
    *) echo "Unbekannte Option: $1" >&2; exit 2 ;;
  esac
  shift
done

jobs=${QENTA_WIN64_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
prefix=$QENTA_WIN64_PREFIX
work=$QENTA_WIN64_CACHE_ROOT/work-$QENTA_WIN64_BASE
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
say() { echo "[windows.sh $(date -u +%H:%M:%S)] $*"; }

# --- 1. packages ----------------------------------------------------------------------------
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 fonts-wine nsis
  cmake ninja-build make perl tcl autoconf automake libtool pkg-config dpkg-dev xz-utils zip unzip
  xvfb xauth x11-apps xdotool locales qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libsimpleini-dev libkainjow-mustache-dev fonts-lato)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The start checks start the program with a German locale, as a German Windows has it: Wine takes
# its locale from the Unix one, which must exist for that.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  say "Generating the locale de_DE.UTF-8"
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# --- 2. dependencies ------------------------------------------------------------------------
# A source entry for the same archive as the binary packages, so the versions match.
ensure_deb_src() {
  local own=/etc/apt/sources.list.d/qenta-deb-src.sources
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list \
      $(find /etc/apt/sources.list.d -name '*.list' -o -name '*.sources' | grep -v "^$own$"); then
    return
  fi
  # The main archive only: the security archive does not serve its source packages here.
  local entry
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    entry=$(awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
      /etc/apt/sources.list.d/debian.sources)
  else
    entry=$(grep -hE '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /')
    own=/etc/apt/sources.list.d/qenta-deb-src.list
  fi
  [ "$(cat "$own" 2>/dev/null)" = "$entry" ] && return
  say "Adding a deb-src entry for Debian's archive ($own)"
  echo "$entry" | $sudo tee "$own" >/dev/null
  $sudo apt-get update -qq
}

# Unpacks the Debian source package $1 (with Debian's patches) under $work/src; prints its folder.
source_dir() {
  local pkg=$1 version=$2 dir
  mkdir -p "$work/src/$pkg"
  dir=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -1)
  if [ -z "$dir" ]; then
    ensure_deb_src >&2
    if ! (cd "$work/src/$pkg" && apt-get source -qq "$pkg" >&2); then
      # Some mirrors do not serve every file of a source package: with the upstream tarball at
      # hand, build from it without Debian's patches (said in the log).
      local orig
      orig=$(find "$work/src/$pkg" -maxdepth 1 -name "${pkg}_*.orig.tar.*" ! -name '*.asc' | head -1)
      [ -n "$orig" ] || { echo "apt-get source $pkg failed" >&2; exit 1; }
      say "$pkg: Debian's patches could not be fetched; building the upstream source $(basename "$orig")" >&2
      tar -C "$work/src/$pkg" -xf "$orig"
    fi
    dir=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -1)
  fi
  case $(basename "$dir") in
    "$pkg-$version"*) ;;
    *) echo "Quellpaket $pkg: erwartet Version $version, gefunden $(basename "$dir")" >&2; exit 1 ;;
  esac
  echo "$dir"
}

# The dependency builds use a copy of the toolchain file inside the work folder: their CMake caches
# keep its path, and a checkout elsewhere (another clone, a removed worktree) must not break a
# resumed build. A build folder configured with another path is configured anew.
toolchain=$work/mingw-w64-x86_64.cmake
dep_toolchain() {
  mkdir -p "$work"
  cmp -s "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain" || cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
  local b=$1
  if [ -f "$b/CMakeCache.txt" ] && ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$b/CMakeCache.txt"; then
    say "$(basename "$b"): configured with another toolchain path; configuring anew"
    rm -rf "$b"
  fi
}

# A pkg-config file in the prefix: file stem, name, description, version, libraries, private
# libraries (optional), compiler flags (default: the include folder).
write_pc() {
  local cflags=${7:-'-I${includedir}'}
  {
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n' "$prefix"
    printf 'Name: %s\nDescription: %s\nVersion: %s\nLibs: -L${libdir} %s\n' "$2" "$3" "$4" "$5"
    [ -z "${6:-}" ] || printf 'Libs.private: %s\n' "$6"
    printf 'Cflags: %s\n' "$cflags"
  } > "$prefix/lib/pkgconfig/$1.pc"
}

build_sqlite() {
  local s b=$work/build/sqlite
  s=$(source_dir sqlite3 "$1")
  mkdir -p "$b"
  # The amalgamation is generated on the build machine (tclsh), then compiled for Windows.
  (cd "$b" && { [ -f Makefile ] || "$s/configure" --disable-tcl >/dev/null; } && make -s sqlite3.c)
  "$host-gcc-posix" -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE \
    -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_ENABLE_MATH_FUNCTIONS \
    -shared -o "$b/libsqlite3-0.dll" "$b/sqlite3.c" -Wl,--out-implib,"$b/libsqlite3.dll.a"
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  cp "$b/libsqlite3-0.dll" "$prefix/bin/"
  cp "$b/libsqlite3.dll.a" "$prefix/lib/"
  cp "$b/sqlite3.h" "$s/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
  write_pc sqlite3 SQLite "SQL database engine" "$1" "-lsqlite3"
}

build_openssl() {
  local s b=$work/build/openssl
  s=$(source_dir openssl "$1")
  mkdir -p "$b"
  # no-module: the legacy provider (RC4 of the settings file) is built into libcrypto, so the
  # program needs no ossl-modules folder.
  (cd "$b" && { [ -f Makefile ] || perl "$s/Configure" mingw64 --cross-compile-prefix=$host- \
      --prefix="$prefix" --libdir=lib shared no-module no-tests no-engine >/dev/null; } &&
    make -s -j"$jobs" build_libs && make -s install_dev)
}

build_curl() {
  local s b=$work/build/curl
  s=$(source_dir curl "$1")
  # Debian's last two patches make the GnuTLS and NSS flavours (library renamed to libcurl-gnutls
  # and libcurl-nss); its own build takes them off again for the plain library, as done here.
  if [ ! -f "$s/.qenta-prepared-r2" ]; then
    local patch
    for patch in 99_nss.patch 90_gnutls.patch; do
      if (cd "$s" && patch -R -p1 -s -f --dry-run < "debian/patches/$patch" >/dev/null 2>&1); then
        (cd "$s" && patch -R -p1 -s -f < "debian/patches/$patch" >/dev/null)
      fi
    done
    (cd "$s" && autoreconf -fi >/dev/null 2>&1)
    rm -rf "$b" "$prefix"/lib/libcurl-nss* "$prefix"/bin/libcurl-nss*
    touch "$s/.qenta-prepared-r2"
  fi
  mkdir -p "$b"
  (cd "$b" && { [ -f Makefile ] || PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig "$s/configure" -q \
      --host=$host --prefix="$prefix" --enable-shared --disable-static \
      --with-schannel --without-openssl --without-zlib --without-brotli --without-zstd \
      --without-libpsl --without-libidn2 --without-nghttp2 --without-libssh2 --without-librtmp \
      --without-libgsasl --disable-ldap --disable-ldaps --disable-manual \
      CC=$host-gcc-posix; } &&
    make -s -j"$jobs" -C lib && make -s -C lib install && make -s -C include install &&
    make -s install-pkgconfigDATA)
}

build_qrencode() {
  local s b=$work/build/qrencode
  s=$(source_dir qrencode "$1")
  dep_toolchain "$b"
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQENTA_WIN64_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DWITH_TOOLS=OFF -DWITHOUT_PNG=ON -DWITH_TESTS=OFF >/dev/null
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b" >/dev/null
  [ -f "$prefix/lib/pkgconfig/libqrencode.pc" ] || write_pc libqrencode libqrencode "A QR Code encoding library" "$1" "-lqrencode"
}

# Header-only libraries the program includes, from the host's Debian packages.
build_headers() {
  mkdir -p "$prefix/include"
  cp /usr/include/SimpleIni.h "$prefix/include/"
  [ ! -f /usr/include/ConvertUTF.h ] || cp /usr/include/ConvertUTF.h "$prefix/include/"
  cp -r /usr/include/kainjow "$prefix/include/"
}

build_qt() {
  local s b=$work/build/qt
  s=$(source_dir qt6-base "$1")
  dep_toolchain "$b"
  if [ ! -f "$b/build.ninja" ]; then
    say "qt: configure"
    cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQENTA_WIN64_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_tabletevent=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
      -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
      -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF \
      -DFEATURE_system_libb2=OFF -DFEATURE_system_sqlite=ON -DFEATURE_sql_sqlite=ON \
      -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
      -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_vulkan=OFF
  fi
  say "qt: build (ninja resumes where it stopped; progress [done/total] in the lines below)"
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b" >/dev/null
}

# zlib for minizip and libxlsxwriter (Qt keeps its own copy). Debian's source has no win32/ folder
# (no resource, no .def file), so the DLL is compiled directly under zlib's usual Windows name and
# exports what it defines; the import library libz.dll.a answers -lz.
build_zlib() {
  local s b=$work/build/zlib
  s=$(source_dir zlib "$1")
  mkdir -p "$b" "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  (cd "$s" && "$host-gcc-posix" -O2 -DNDEBUG -shared -o "$b/zlib1.dll" adler32.c compress.c crc32.c \
    deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c \
    uncompr.c zutil.c -Wl,--out-implib,"$b/libz.dll.a")
  cp "$b/zlib1.dll" "$prefix/bin/"
  cp "$b/libz.dll.a" "$prefix/lib/"
  cp "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
  write_pc zlib zlib "zlib compression library" "$1" "-lz"
}

# minizip from zlib's contrib/minizip (what Debian's libminizip-dev holds), with iowin32.c: its
# wide-name file functions are what libxlsxwriter opens the workbook with on Windows. DLL name as
# libtool would give it (version-info 1:0:0). The headers go into include/minizip as on Debian; the
# .pc file names include/ too, where zlib.h is and through which <minizip/unzip.h> resolves.
build_minizip() {
  local s b=$work/build/minizip
  s=$(source_dir zlib "$1")/contrib/minizip
  mkdir -p "$b" "$prefix/include/minizip"
  (cd "$s" && "$host-gcc-posix" -O2 -DNDEBUG -I"$prefix/include" -shared -o "$b/libminizip-1.dll" \
    ioapi.c iowin32.c mztools.c unzip.c zip.c -L"$prefix/lib" -lz -Wl,--out-implib,"$b/libminizip.dll.a")
  cp "$b/libminizip-1.dll" "$prefix/bin/"
  cp "$b/libminizip.dll.a" "$prefix/lib/"
  (cd "$s" && cp crypt.h ioapi.h iowin32.h mztools.h unzip.h zip.h "$prefix/include/minizip/")
  write_pc minizip minizip "Minizip zip file manipulation library" "$1" "-lminizip" "-lz" \
    "-I\${includedir}/minizip -I\${includedir}"
}

# libcsv: one source file; DLL name as libtool would give it (version-info 3:2:0), csv.h in include/
# as on Debian (the program finds it with find_path/find_library, no .pc file).
build_csv() {
  local s b=$work/build/csv
  s=$(source_dir libcsv "$1")
  mkdir -p "$b"
  "$host-gcc-posix" -O2 -DNDEBUG -I"$s" -shared -o "$b/libcsv-3.dll" "$s/libcsv.c" \
    -Wl,--out-implib,"$b/libcsv.dll.a"
  cp "$b/libcsv-3.dll" "$prefix/bin/"
  cp "$b/libcsv.dll.a" "$prefix/lib/"
  cp "$s/csv.h" "$prefix/include/"
}

# libxlsxwriter on the minizip above (as Debian builds it), its own MD5 and tmpfileplus (temporary
# files in %TMP%: the C library's tmpfile() writes into the root of drive C:). Its sources #undef
# _WIN32 for MinGW in packager.c and utility.c, so a MinGW build would open the workbook with fopen()
# and read the UTF-8 name in the ANSI code page ("Prüfung" becomes "PrÃ¼fung"); without those lines
# it converts the name to UTF-16 and opens it through minizip's iowin32 wide-name functions.
build_xlsxwriter() {
  local s b=$work/build/xlsxwriter
  s=$(source_dir libxlsxwriter "$1")
  dep_toolchain "$b"
  sed -i '/^#ifdef __MINGW32__$/,/^#endif$/d' "$s/src/packager.c" "$s/src/utility.c"
  if grep -q '#undef _WIN32' "$s/src/packager.c" "$s/src/utility.c"; then
    echo "libxlsxwriter: the MinGW lines in packager.c/utility.c were not removed" >&2
    exit 1
  fi
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQENTA_WIN64_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b" >/dev/null
}

# The prefix's pkg-config files name their folder: after unpacking elsewhere they are rewritten.
fix_prefix() {
  local old
  old=$(cat "$prefix/stamps/prefix" 2>/dev/null || true)
  if [ -n "$old" ] && [ "$old" != "$prefix" ]; then
    grep -rlF "$old" "$prefix/lib/pkgconfig" 2>/dev/null | xargs -r sed -i "s|$old|$prefix|g"
  fi
  echo "$prefix" > "$prefix/stamps/prefix"
}

build_deps() {
  mkdir -p "$prefix/stamps" "$work"
  local c name pkg version rev start
  for c in "${QENTA_WIN64_COMPONENTS[@]}"; do
    set -- $c
    name=$1 pkg=$2 version=$3 rev=$4
    if [ "$(cat "$prefix/stamps/$name" 2>/dev/null)" = "$version $rev" ]; then
      say "$name $version ($rev): in the cache"
      continue
    fi
    start=$(date +%s)
    say "$name $version ($rev): building"
    [ "$name" != qt ] || say "Qt takes about an hour and a quarter on 2 cores"
    "build_$name" "$version"
    echo "$version $rev" > "$prefix/stamps/$name"
    say "$name: done in $(( ($(date +%s) - start) / 60 )) min $(( ($(date +%s) - start) % 60 )) s"
    echo "$name $(( $(date +%s) - start ))" >> "$prefix/stamps/times"
  done
  rm -f "$prefix"/lib/*.la
  fix_prefix
  qenta_win64_recipe > "$prefix/stamps/complete"
  say "Dependency cache complete: $prefix"
}

if ! qenta_win64_complete "$prefix" && [ -n "${QENTA_WIN64_DEPS:-}" ]; then
  say "Unpacking $QENTA_WIN64_DEPS into $QENTA_WIN64_CACHE_ROOT"
  mkdir -p "$QENTA_WIN64_CACHE_ROOT"
  tar -C "$QENTA_WIN64_CACHE_ROOT" -xJf "$QENTA_WIN64_DEPS"
  qenta_win64_complete "$prefix" || { echo "$QENTA_WIN64_DEPS passt nicht zu diesem Stand (erwartet $(qenta_win64_archive_name))" >&2; exit 1; }
  fix_prefix
fi
if qenta_win64_complete "$prefix"; then
  say "Dependencies: complete cache in $prefix"
else
  say "Dependencies are built once into $prefix (this takes long; resumable)"
  build_deps
fi

if [ -n "$archive_out" ]; then
  [ -d "$archive_out" ] && archive_out=$archive_out/$(qenta_win64_archive_name)
  say "Packing the dependency cache into $archive_out"
  tar -C "$QENTA_WIN64_CACHE_ROOT" -cf - "$(basename "$prefix")" | xz -T"$jobs" -6 > "$archive_out.part"
  mv "$archive_out.part" "$archive_out"
  exit 0
fi
[ "$deps_only" -eq 0 ] || exit 0

# --- 3. the program and its tests -------------------------------------------------------------
export QENTA_WIN64_PREFIX=$prefix
build=${QENTA_WIN64_BUILD_DIR:-build-win64}
version=$(sed -n 's/^project(QENTA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
start=$(date +%s)
say "Program $version: cross-build into $build"
launcher=()
! command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" \
  -DQENTA_WIN64_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DQENTA_WERROR=ON -DQENTA_BUILD_TESTS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/env;QENTA_WIN64_PREFIX=$prefix;$root/scripts/wine-run.sh"
cmake --build "$build" --parallel "$jobs"
say "Program build: $(( $(date +%s) - start )) s"

# --- 4. portable folder and zip -------------------------------------------------------------
name=QENTA-Pruefungen-$version-win64
stage=$build/dist/$name
gcc_dlls=$(dirname "$($host-g++-posix -print-file-name=libstdc++-6.dll)")
dll_dirs=("$prefix/bin" "$prefix/lib" "$gcc_dlls" /usr/$host/lib)
rm -rf "$stage"
mkdir -p "$stage" dist
cp -r "$build/app/." "$stage/"
rm -f "$stage"/QENTA.db "$stage"/QENTA.ini
# The repository's placeholders of empty folders are no program files: the folders stay (the zip
# keeps empty folders, the installer makes PDF\).
find "$stage" -name .gitkeep -delete
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll \
  imageformats/qgif.dll imageformats/qico.dll sqldrivers/qsqlite.dll tls/qschannelbackend.dll; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$prefix/plugins/$plugin" "$stage/$plugin"
done
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_de.qm "$stage/translations/"
# The DLLs the executable and the plugins import, followed recursively; Windows' own are not shipped.
copy_imports() {
  local file=$1 dll dir
  for dll in $($host-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$stage/$dll" ] && continue
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        copy_imports "$stage/$dll"
        break
      fi
    done
  done
}
while IFS= read -r -d '' f; do copy_imports "$f"; done < <(find "$stage" -name '*.exe' -print0 -o -name '*.dll' -print0)
rm -f "dist/$name.zip"
(cd "$build/dist" && zip -qr9 "$root/dist/$name.zip" "$name")
say "Portable folder: dist/$name.zip ($(du -h "dist/$name.zip" | cut -f1))"

# --- 5. installer -----------------------------------------------------------------------------
# The files of this version, listed for the installer and (to remove exactly them) the uninstaller.
nsis=$(realpath -m "$build/nsis")
mkdir -p "$nsis"
: > "$nsis/files.nsh"
: > "$nsis/unfiles.nsh"
(cd "$stage" && find . -type d | sort) | while read -r d; do
  d=${d#./}; [ "$d" = . ] && d=""
  win=${d//\//\\}
  echo "SetOutPath \"\$INSTDIR${win:+\\$win}\"" >> "$nsis/files.nsh"
  (cd "$stage/${d:-.}" && find . -maxdepth 1 -type f | sort) | while read -r f; do
    f=${f#./}
    echo "File \"$(realpath "$stage/${d:-.}/$f")\"" >> "$nsis/files.nsh"
    echo "Delete \"\$INSTDIR${win:+\\$win}\\$f\"" >> "$nsis/unfiles.nsh"
  done
done
# Folders last, deepest first, and only when empty (RMDir without /r): what the club made stays.
(cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
  d=${d#./}
  echo "RMDir \"\$INSTDIR\\${d//\//\\}\"" >> "$nsis/unfiles.nsh"
done
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$nsis/files.nsh" \
  -DUNFILES="$nsis/unfiles.nsh" -DOUTFILE="$root/dist/$name-setup.exe" scripts/installer.nsi
say "Installer: dist/$name-setup.exe"

# --- 6. under Wine ----------------------------------------------------------------------------
# One virtual X display for everything below (Wine needs one also for the offscreen platform).
if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:$n
  sleep 2
fi
wine_run() { "$root/scripts/wine-run.sh" "$@"; }
if [ "$tests" != none ]; then
  start=$(date +%s)
  # The core tests by name from the whole build (CTest adds the fixtures they need, the test CA),
  # side by side; then the GUI tests and the rest one after another: they start windows, peers and
  # children, and two at a time under Wine one of them ran into its limit now and then.
  names=$(ctest --test-dir "$build/tests/core" -N | sed -n 's/^ *Test *#[0-9]*: //p' | paste -sd'|')
  set +e
  say "Core tests under Wine, $(nproc) at a time; skipped tests print their reason"
  ctest --test-dir "$build" -R "^($names)\$" --parallel "$(nproc)" --output-on-failure
  rc=$?
  if [ $rc -eq 0 ] && [ "$tests" = all ]; then
    say "GUI tests and the rest under Wine, one at a time"
    ctest --test-dir "$build" -E "^($names)\$" --output-on-failure
    rc=$?
  fi
  set -e
  say "Tests under Wine: $(( $(date +%s) - start )) s"
  [ $rc -eq 0 ] || { say "Tests under Wine failed"; exit $rc; }
fi

# The packed program started as a user starts it, in an empty copy of its folder below a path with
# umlauts: German locale, the real Windows platform on an X display of a laptop's size, none of the
# QT_* variables or DLL paths of the test wrapper (the folder carries its DLLs and plugins). It
# must create its database, show its main window (and on a first start the settings window over
# it), still run 20 s later with no crash window, and end when closed through its menu.
user_display=""
start_user_display() {
  [ -n "$user_display" ] && return
  local n=70
  while [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  user_xvfb=$!
  user_display=:$n
  sleep 2
}
# Names of the top-level windows on the user's display, one a line.
# (xdotool finds nothing at first: that is no error here.)
window_names() {
  { DISPLAY=$user_display xdotool search --onlyvisible --name . 2>/dev/null || true; } | while read -r w; do
    DISPLAY=$user_display xdotool getwindowname "$w" 2>/dev/null || true
  done
}
# The first shown window whose name holds $1.
window_named() {
  { DISPLAY=$user_display xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -1
}
crash_window() { window_names | grep -E 'Programmfehler|Program Error|Wine-Debugger|Wine Debugger'; }
start_check() {
  local folder=$1 what=$2 pid waited=0 names
  rm -f "$folder/QENTA.db"
  start_user_display
  local prefix_dir=$QENTA_WIN64_CACHE_ROOT/wineprefix-user
  # Started in its folder, as Explorer and the shortcuts start it: the database path of a first
  # start ("QENTA.db") is relative to the working directory.
  (cd "$folder" && exec env $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\|WINEQT_[A-Za-z0-9_]*\|WINEPATH\)=.*/-u \1/p') \
    DISPLAY=$user_display LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LANGUAGE=de WINEPREFIX="$prefix_dir" \
    WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all timeout -k 10 180 /usr/lib/wine/wine64 ./qenta.exe) &
  pid=$!
  while [ $waited -lt 120 ] && kill -0 $pid 2>/dev/null; do
    names=$(window_names)
    if crash_window >/dev/null; then break; fi
    if [ -s "$folder/QENTA.db" ] && printf '%s\n' "$names" | grep -q 'Prüfungen QENTA'; then break; fi
    sleep 1; waited=$((waited + 1))
  done
  fail() {
    say "Start check ($what): $1"
    say "Windows on the display: $(window_names | paste -sd'|')"
    DISPLAY=$user_display xwd -root -silent > "$root/dist/start-check-$what.xwd" 2>/dev/null || true
    kill $pid 2>/dev/null || true
    WINEPREFIX="$prefix_dir" /usr/lib/wine/wineserver -k 2>/dev/null || true
    exit 1
  }
  crash_window >/dev/null && fail "crash window after ${waited} s"
  kill -0 $pid 2>/dev/null || fail "qenta.exe ended after ${waited} s"
  [ -s "$folder/QENTA.db" ] || fail "no database after ${waited} s"
  window_names | grep -q 'Prüfungen QENTA' || fail "no main window after ${waited} s"
  say "Start check ($what): main window shown and database created after ${waited} s"
  sleep 20
  crash_window >/dev/null && fail "crash window within 20 s after the start"
  kill -0 $pid 2>/dev/null || fail "qenta.exe ended within 20 s after the start"
  # A first start shows the settings window over the main window: closed with Escape, then
  # "Datei" -> "Beenden" (the last entry of the menu) with the mouse and the keyboard.
  local w
  w=$(window_named 'Einstellungen')
  if [ -n "$w" ]; then
    DISPLAY=$user_display xdotool windowactivate --sync "$w" key Escape 2>/dev/null || \
      DISPLAY=$user_display xdotool windowfocus --sync "$w" key Escape
    sleep 2
  fi
  w=$(window_named 'Prüfungen QENTA')
  DISPLAY=$user_display xdotool mousemove --window "$w" 18 10 click 1
  sleep 1
  DISPLAY=$user_display xdotool key Up Return
  waited=0
  while kill -0 $pid 2>/dev/null && [ $waited -lt 30 ]; do sleep 1; waited=$((waited + 1)); done
  kill -0 $pid 2>/dev/null && fail "still running 30 s after \"Datei\" -> \"Beenden\""
  wait $pid || fail "qenta.exe ended with exit code $? after \"Beenden\""
  say "Start check ($what): ran 20 s without a crash and ended through \"Datei\" -> \"Beenden\""
}
check=$(mktemp -d)
mkdir -p "$check/Jürgen/Prüfungen"
unzip -q "dist/$name.zip" -d "$check/Jürgen/Prüfungen"
start_check "$check/Jürgen/Prüfungen/$name" zip

# Installed copy: install, start, keep the club's files through an update and the uninstaller.
inst="$check/Jürgen/Installiert"
wine_run "dist/$name-setup.exe" /S "/D=Z:${inst//\//\\}"
start_check "$inst" installer
mkdir -p "$inst/PDF" "$inst/Sicherung"
echo x > "$inst/PDF/Einladung.pdf"; echo x > "$inst/Sicherung/QENTA_2025-01-01.db"; echo "[Mail]" > "$inst/QENTA.ini"
wine_run "dist/$name-setup.exe" /S "/D=Z:${inst//\//\\}"
wine_run "$inst/Deinstallieren.exe" /S "_?=Z:${inst//\//\\}"
for kept in QENTA.db QENTA.ini PDF/Einladung.pdf Sicherung/QENTA_2025-01-01.db; do
  [ -f "$inst/$kept" ] || { say "Uninstaller removed $kept"; exit 1; }
done
[ ! -f "$inst/qenta.exe" ] || { say "Uninstaller left qenta.exe"; exit 1; }
if unzip -l "dist/$name.zip" | grep -q '\.gitkeep'; then say "The zip holds a .gitkeep"; exit 1; fi
say "Installer: update and uninstall kept the database, settings, backups and PDFs"
rm -rf "$check"
[ -z "${user_xvfb:-}" ] || kill "$user_xvfb" 2>/dev/null || true
say "Done: dist/$name.zip, dist/$name-setup.exe"
exit 0
}
