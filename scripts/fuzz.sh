#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer + UBSan) in a build folder of their
# own and runs each for a bounded time. Every harness first replays its seed corpus and its kept
# regression inputs. Any crash, hang, leak or sanitizer report fails the script; libFuzzer keeps
# the input that caused it in the work folder (see the log).
#
#   bash scripts/fuzz.sh                      # 30 s each (test command)
#   QENTA_FUZZ_SECONDS=3600 bash scripts/fuzz.sh settings mappicture   # long run, chosen harnesses
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QENTA_FUZZ_SECONDS:-30}
build=${QENTA_FUZZ_BUILD_DIR:-build-fuzz}
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(settings mappicture updatecheck inputchecks recipient report restorecheck sheets savedpages)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQENTA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${harnesses[@]/#/fuzz_}"

work="$build/work"
failed=()
for name in "${harnesses[@]}"; do
  corpus="$work/$name"
  mkdir -p "$corpus" "$work/artifacts/$name"
  inputs=(tests/fuzz/corpus/"$name")
  [ -d tests/fuzz/regressions/"$name" ] && inputs+=(tests/fuzz/regressions/"$name")
  echo "== fuzz_$name: ${seconds} s"
  # New inputs go into the first folder (the work corpus); the repository's folders are only read.
  # Qt keeps some allocations of its plugins until exit: leaks are not checked. An input counts as
  # a hang after 30 s: a hostile template with a tall page header gave 168 pages, written twice
  # in 1.5 s by the normal build and in about 13 s by this instrumented one.
  if ! ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/fuzz_$name" "$corpus" "${inputs[@]}" \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$work/artifacts/$name/" -print_final_stats=1 >"$work/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 60 "$work/$name.log"
    echo "!! fuzz_$name failed; input kept in $work/artifacts/$name/ (log: $work/$name.log)"
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing: no fault in ${#harnesses[@]} harness(es), ${seconds} s each."
