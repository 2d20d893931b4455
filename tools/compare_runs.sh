#!/usr/bin/env bash
# Plays the same seeded matches with two builds of zt-match and compares their summaries byte for
# byte (all but the wall time). Use it after a change meant to make the runner faster without
# changing any result: every line should say "same".
set -uo pipefail

usage() {
  cat <<'HELP'
Usage: tools/compare_runs.sh NEW_ZT_MATCH OLD_ZT_MATCH [OUT_DIR]

Plays every match of the list below with both programs (one thread each, the two side by side),
writes their summaries to OUT_DIR (default: a new temporary folder) and prints, per match, "same"
or "DIFF" with the files to compare. Exits 1 when any summary differs or a program failed.
The matches: the reference team death match (seed 7) and free for all, gun race, elimination,
demolition, capture the flag and control points, each with --direct and through the lobby, and
8 players for 60 s.
HELP
}

if [ $# -lt 2 ] || [ "$1" = "--help" ] || [ "$1" = "-h" ]; then
  usage
  [ $# -ge 2 ] || exit 2
  exit 0
fi
new=$1
old=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"
for bin in "$new" "$old"; do
  [ -x "$bin" ] || { echo "compare_runs: $bin is not an executable program" >&2; exit 2; }
done

matches=(
  "tdm7d|--mode TDM --players 2 --bots --max-players 12 --goal 1000 --time 180 --seed 7 --direct"
  "tdm7l|--mode TDM --players 2 --bots --max-players 12 --goal 1000 --time 180 --seed 7"
  "ffa3d|--mode FFA --players 2 --bots --max-players 10 --time 120 --seed 3 --direct"
  "ffa3l|--mode FFA --players 3 --bots --max-players 10 --time 120 --seed 3"
  "gr5d|--mode GR --players 2 --bots --max-players 8 --time 120 --seed 5 --direct"
  "gr5l|--mode GR --players 2 --bots --max-players 8 --time 120 --seed 5"
  "elim11d|--mode ELIM --time 90 --seed 11 --direct"
  "elim11l|--mode ELIM --time 90 --seed 11"
  "dm4d|--mode DM --time 90 --seed 4 --direct"
  "dm4l|--mode DM --time 90 --seed 4"
  "ctf8d|--mode CTF --time 120 --seed 8 --direct"
  "ctf8l|--mode CTF --time 120 --seed 8"
  "cp9d|--mode CP --time 120 --seed 9 --direct"
  "cp9l|--mode CP --time 120 --seed 9"
  "p8d|--mode TDM --players 8 --bots --max-players 12 --time 60 --seed 21 --direct"
  "p8l|--mode TDM --players 8 --time 60 --seed 21"
  "tdm99d|--mode TDM --players 3 --bots --max-players 12 --time 120 --seed 99 --direct"
)

play() {  # tag program name args...
  local tag=$1 bin=$2 name=$3
  shift 3
  "$bin" "$@" --threads 1 --quiet --summary "$out/$name.$tag.json" > "$out/$name.$tag.out" 2>&1
  echo $? > "$out/$name.$tag.rc"
}

failed=0
for m in "${matches[@]}"; do
  name=${m%%|*}
  read -r -a args <<< "${m#*|}"
  play new "$new" "$name" "${args[@]}" &
  play old "$old" "$name" "${args[@]}" &
  wait
  # The wall time of a run is the one figure that may differ.
  for tag in new old; do grep -v '"wall_seconds"' "$out/$name.$tag.json" > "$out/$name.$tag.cmp" 2>/dev/null; done
  if [ "$(cat "$out/$name.new.rc")" = 0 ] && [ "$(cat "$out/$name.old.rc")" = 0 ] && [ -s "$out/$name.new.cmp" ] &&
     cmp -s "$out/$name.new.cmp" "$out/$name.old.cmp"; then
    echo "same  $name"
  else
    echo "DIFF  $name: $out/$name.new.json $out/$name.old.json (exit $(cat "$out/$name.new.rc") and $(cat "$out/$name.old.rc"))"
    failed=1
  fi
done
exit $failed
