#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into ${ASAN_DIR:-build-asan} and runs every test there:
# a failed check or any report (a use after free, an overflow, undefined behaviour,
# a leak of ours) fails the run. JOBS limits the cores it uses (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$(pwd)
bash scripts/deps.sh
ASAN_DIR=${ASAN_DIR:-build-asan}
# -O1 and line tables only: the sanitizers find the same faults and the build takes a
# third of the time it takes at -O2 with full debug information. Sources compile in batches (unity
# build): the headers are parsed once per batch, not once per file.
cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DBALCAO_SANITIZE=ON -DBALCAO_UNITY=ON -DBALCAO_TEST_SHARDS=ON -DBALCAO_BENCH=OFF >/dev/null
cmake --build "$ASAN_DIR" -j "${JOBS:-$(nproc)}"
cd "$ASAN_DIR"
# The leak checker of GCC 12 follows the dynamic thread-local blocks that __tls_get_addr hands out,
# and on glibc 2.36 it can read a stale entry of a library that was loaded and unloaded and crash
# at the program's exit, before any report. Not intercepting __tls_get_addr leaves those blocks to
# the ordinary heap scan: a leak is still reported (the purposeful one in vazamentos is).
# The allocator keeps the pages it freed instead of handing them back to the system every few
# seconds: handing them back (madvise, and the other cores' page tables flushed) was a tenth of a
# sweep's processor time; a test program's peak memory is the same.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1
# Memory that system libraries keep for the life of the process is not ours.
export LSAN_OPTIONS=suppressions=$raiz/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" --timeout 600; then
  # Should the leak checker's own tracer still crash at a program's exit for another reason, after
  # every test in it passed and before any report, those programs (and only when that is all that
  # failed) run again, twice at most; any other failure fails the run.
  python3 "$raiz/scripts/lsan-tracer.py" Testing/Temporary/LastTest.log
  vezes=2
  until QT_QPA_PLATFORM=offscreen ctest --rerun-failed --output-on-failure --timeout 600; do
    vezes=$((vezes - 1))
    [ "$vezes" -gt 0 ] || exit 1
    python3 "$raiz/scripts/lsan-tracer.py" Testing/Temporary/LastTest.log
  done
fi
