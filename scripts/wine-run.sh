#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: CTest's emulator for the Windows build and the
# start check of scripts/windows.sh. Needs QENTA_WIN64_PREFIX (the dependency cache: Qt's DLLs and
# plugins). Without an X display it starts a virtual one: Wine needs one also for the offscreen
# platform. Always under a time limit: a fatal error shows a Wine message box and would wait forever.
set -u
prefix=${QENTA_WIN64_PREFIX:?QENTA_WIN64_PREFIX is not set}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
export WINEPREFIX=${WINEPREFIX:-${QENTA_WIN64_CACHE:-$HOME/.cache/qenta-win64}/wineprefix}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="Z:$prefix/bin;Z:$prefix/lib;Z:$gcc_dlls;Z:/usr/x86_64-w64-mingw32/lib"
export QT_PLUGIN_PATH="Z:$prefix/plugins"
# Qt's offscreen platform on Windows reads fonts only from a folder (by default lib/fonts of the
# Qt prefix, which has none): the tests get the fonts their Linux run lays out with, DejaVu Sans.
# Only the sans-serif cuts: with the whole DejaVu folder the platform's default font (it asks for
# Windows' "MS Shell Dlg 2") falls back to DejaVu Serif, wider than any font of a Windows desktop.
if [ -z "${QT_QPA_FONTDIR:-}" ]; then
  fonts=${QENTA_WIN64_CACHE:-$HOME/.cache/qenta-win64}/testfonts
  if [ ! -e "$fonts/DejaVuSans.ttf" ]; then
    mkdir -p "$fonts"
    ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$fonts/"
  fi
  export QT_QPA_FONTDIR="Z:$fonts"
fi
# Wine keeps the QT_* variables for the Unix side and hands a Windows program WINEQT_* as QT_*:
# without this, QT_QPA_PLATFORM (offscreen, the test screens) would not reach the program.
while IFS='=' read -r name _; do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
# QtTest's watchdog (5 minutes a test function) fired under Wine 300 s after the program's start,
# while the function then running had taken 65 s: the test's run is bounded by CTest's limit and
# the one below instead.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-$(( ${QENTA_WINE_TIMEOUT:-900} * 1000 ))}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# A QtTest program's log to stdout does not come through Wine (it goes to the debugger output
# there): it writes its log into a file, shown when it ends.
case $(basename "${1:-}") in
  test_*.exe)
    log=$(mktemp)
    timeout -k 10 "${QENTA_WINE_TIMEOUT:-900}" "$wine" "$@" -o "Z:$log,txt"
    rc=$?
    cat "$log"
    rm -f "$log"
    exit $rc ;;
esac
exec timeout -k 10 "${QENTA_WINE_TIMEOUT:-900}" "$wine" "$@"
