#!/bin/sh
# The game's crowd step against the peer's: the Godot 3 project in shared/peers/godot-crowd (N
# rigid capsules charging a kinematic box over a ground box, re-aimed every 0.5 s, 50 physics
# steps a second), run by Debian's godot3-server. The two are interleaved, round by round, on one
# core, so that each ratio is taken under one load of the machine. Times are wall times per step
# (the peer measures only that); the game's is BM_ZombieCrowdChargeStep's real time.
#
# usage: bench/crowd_vs_peer.sh BENCH_GAME CORE ROUNDS [ZOMBIES...]   (default 300 1000)
#   PEER=dir  the peer project (default: ../shared/peers/godot-crowd beside the repository)
# The peer runs with --fixed-fps 50: its frames then follow each other without waiting for the
# clock, and its figure is the cost of a step, not the 20 ms of a frame.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BENCH="$1"
CORE="$2"
ROUNDS="$3"
shift 3
SIZES="${*:-300 1000}"
PEER="${PEER:-$ROOT/../shared/peers/godot-crowd}"
GODOT="$(command -v godot3-server || true)"
if [ -z "$GODOT" ]; then
    echo "godot3-server is not installed (apt-get install godot3-server); the peer cannot run" >&2
    exit 1
fi
[ -f "$PEER/crowd.gd" ] || { echo "no peer project at $PEER" >&2; exit 1; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
printf '%8s %6s %12s %12s %8s\n' zombies round game_us peer_us ratio
for n in $SIZES; do
    : > "$TMP/game.$n"
    : > "$TMP/peer.$n"
    : > "$TMP/ratio.$n"
    r=1
    while [ "$r" -le "$ROUNDS" ]; do
        game=$(SDL_AUDIODRIVER=dummy taskset -c "$CORE" "$BENCH" --benchmark_filter="ZombieCrowdChargeStep/$n/" \
            --benchmark_format=csv 2>/dev/null | awk -F, '/ZombieCrowdChargeStep/ {print $3}')
        peer=$(taskset -c "$CORE" "$GODOT" --path "$PEER" --fixed-fps 50 -- --n="$n" 2>/dev/null |
            sed -n 's/.*: \([0-9.]*\) us per physics step.*/\1/p')
        ratio=$(awk -v g="$game" -v p="$peer" 'BEGIN {printf "%.3f", g / p}')
        printf '%8s %6s %12.1f %12.1f %8s\n' "$n" "$r" "$game" "$peer" "$ratio"
        echo "$game" >> "$TMP/game.$n"
        echo "$peer" >> "$TMP/peer.$n"
        echo "$ratio" >> "$TMP/ratio.$n"
        r=$((r + 1))
    done
    g=$(median < "$TMP/game.$n")
    p=$(median < "$TMP/peer.$n")
    printf '%8s %6s %12.1f %12.1f %8s   (medians; median of the rounds'"'"' ratios %s)\n' "$n" all "$g" "$p" \
        "$(awk -v g="$g" -v p="$p" 'BEGIN {printf "%.3f", g / p}')" "$(median < "$TMP/ratio.$n")"
done
