#!/usr/bin/env bash
# Start-up of balcao beside a bare Qt main window: wall time from launch to the
# first event-loop turn, the processor time spent by then (steadier than the
# wall time on a busy machine) and the peak resident memory, median of N runs
# each (no database: the program folder is an empty temporary folder). Then the
# same up to the first time each waits for the operator with nothing left to do
# (the bare window painted; balcao with its screen built and the message that
# names the missing ConfigDB.ini up, before its screen is shown, as a shop's login is).
# Last, the wait after the login: from its answer to the sale screen painted and
# idle (goal under 50 ms), on the fake database of the tests (tela_apos_login).
# First, and the figure that counts: until every visible window is painted and
# the loop waits with nothing queued (what the operator sees as ready).
#   bash bench/inicio.sh            (after a build; BUILD_DIR, N and QT_QPA_PLATFORM change it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
N=${N:-21}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
gancho=$(readlink -f "$BUILD_DIR/bench/inicio/libprimeira_volta.so")
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
export BALCAO_PASTA=$pasta

# Prints "<wall microseconds> <processor microseconds> <KiB>" of one run, up to
# the point named by ATE (pintada, volta or espera).
medir() {
    local t0 t1 cpu kib
    rm -f "$pasta/volta"
    t0=$(date +%s%N)
    PRIMEIRA_VOLTA_ATE=$ATE PRIMEIRA_VOLTA_ARQUIVO=$pasta/volta LD_PRELOAD=$gancho "$1" >/dev/null 2>&1 || true
    [ -s "$pasta/volta" ] || { echo "$1 did not reach its event loop" >&2; exit 1; }
    read -r t1 cpu kib <"$pasta/volta"
    echo "$(((t1 - t0) / 1000)) $cpu $kib"
}

# The two programs run in turns, so a change in the machine's load hits both alike.
vazia=$BUILD_DIR/bench/inicio/janela_vazia
balcao=$BUILD_DIR/app/balcao
# Median of one column of a file.
mediana() { sort -n -k"$2,$2" "$1" | awk -v m=$(((N + 1) / 2)) -v c="$2" 'NR==m{print $c}'; }
ATE=volta medir "$vazia" >/dev/null   # warms the page cache
ATE=volta medir "$balcao" >/dev/null
for ATE in pintada volta espera; do
    export ATE
    : >"$pasta/vazia"
    : >"$pasta/balcao"
    for ((i = 0; i < N; i++)); do
        medir "$vazia" >>"$pasta/vazia"
        medir "$balcao" >>"$pasta/balcao"
    done
    tv=$(mediana "$pasta/vazia" 1) cv=$(mediana "$pasta/vazia" 2) kv=$(mediana "$pasta/vazia" 3)
    tb=$(mediana "$pasta/balcao" 1) cb=$(mediana "$pasta/balcao" 2) kb=$(mediana "$pasta/balcao" 3)
    case $ATE in
        pintada) ate="until painted and idle" ;;
        volta) ate="to the first event-loop turn" ;;
        *) ate="until its loop first waits" ;;
    esac
    awk -v tv="$tv" -v cv="$cv" -v kv="$kv" -v tb="$tb" -v cb="$cb" -v kb="$kb" -v n="$N" -v p="$QT_QPA_PLATFORM" -v ate="$ate" 'BEGIN {
        printf "%-12s %10s %10s %10s   (%s; %s, median of %d runs)\n", "", "wall ms", "cpu ms", "peak MiB", ate, p, n
        printf "%-12s %10.1f %10.1f %10.1f\n", "bare window", tv / 1000, cv / 1000, kv / 1024
        printf "%-12s %10.1f %10.1f %10.1f\n", "balcao", tb / 1000, cb / 1000, kb / 1024
        printf "%-12s %9.2fx %9.2fx %9.2fx\n", "ratio", tb / tv, cb / cv, kb / kv
    }'
done

# The wait after the login, beside the figures to the first window.
apos=$BUILD_DIR/bench/inicio/tela_apos_login
: >"$pasta/apos"
for ((i = 0; i < N; i++)); do "$apos" 2>/dev/null >>"$pasta/apos" || { echo "$apos: the start-up did not complete" >&2; exit 1; }; done
awk -v w="$(mediana "$pasta/apos" 1)" -v c="$(mediana "$pasta/apos" 2)" -v n="$N" -v p="$QT_QPA_PLATFORM" 'BEGIN {
    printf "%-12s %10.1f %10.1f   (login answered to the sale screen painted and idle, goal under 50 ms; %s, median of %d runs)\n", "balcao", w / 1000, c / 1000, p, n
}'
