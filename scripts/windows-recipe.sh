# Sourced by scripts/windows.sh and .ci/run: what the Windows dependency cache holds.
# Each component: name, the Debian 12 source package, its upstream version (checked against what
# apt-get source fetches), and a recipe revision (raise it when the way the component is built changes).
# A component added later gets its own stamp: only it is built into an existing cache.
QENTA_WIN64_COMPONENTS=(
  "sqlite   sqlite3   3.40.1 r1"
  "openssl  openssl   3.0    r1"
  "curl     curl      7.88.1 r2"
  "qrencode qrencode  4.1.1  r1"
  "headers  -         bookworm r1"
  "qt       qt6-base  6.4.2  r1"
  "zlib     zlib      1.2.13 r1"
  "minizip  zlib      1.2.13 r1"
  "csv      libcsv    3.0.3  r1"
  "xlsxwriter libxlsxwriter 1.1.4 r1"
)
# Qt links SQLite: a change of either (or of Qt's configuration, its revision) means a new cache folder.
QENTA_WIN64_BASE="qt6.4.2-sqlite3.40.1-r1"
QENTA_WIN64_CACHE_ROOT=${QENTA_WIN64_CACHE:-$HOME/.cache/qenta-win64}
QENTA_WIN64_PREFIX=${QENTA_WIN64_CACHE_ROOT}/deps-${QENTA_WIN64_BASE}

# The whole recipe in one line: written into the final stamp; its hash names the archive.
qenta_win64_recipe() {
  local c
  for c in "${QENTA_WIN64_COMPONENTS[@]}"; do
    set -- $c
    printf '%s-%s-%s\n' "$1" "$3" "$4"
  done
}
qenta_win64_archive_name() {
  echo "qenta-win64-deps-${QENTA_WIN64_BASE}-$(qenta_win64_recipe | sha1sum | cut -c1-10).tar.xz"
}
# True when the cache at $1 is complete for this recipe.
qenta_win64_complete() {
  [ -f "$1/stamps/complete" ] && [ "$(cat "$1/stamps/complete")" = "$(qenta_win64_recipe)" ]
}
