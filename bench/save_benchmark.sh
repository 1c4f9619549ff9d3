#!/usr/bin/env bash
# Compares the merge's own duplicate-merging save with the library's level-4 save of the same
# pages, for 200 and 2000 generated waybills in layouts 1 and 4.
# Usage: bench/save_benchmark.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
bench=${1:-build}/brenvik-bench
work=${2:-${TMPDIR:-/tmp}/brenvik-save-bench}
mkdir -p "$work"

field() { sed -n "s/.*\b$2=\([^ ]*\).*/\1/p" <<<"$1"; }

for n in 200 2000; do
  if [ "$(ls "$work/waybills_$n" 2>/dev/null | wc -l)" != "$n" ]; then
    rm -rf "$work/waybills_$n"
    "$bench" generate "$n" "$work/waybills_$n" >/dev/null
  fi
done

for layout in 1 4; do
  declare -A save total bytes peak
  for n in 200 2000; do
    inputs=("$work/waybills_$n"/*.pdf)
    for mode in fast level4 level4x2; do
      line=$("$bench" save "$mode" "$layout" "$work/out_${n}_${layout}_$mode.pdf" "${inputs[@]}")
      echo "layout=$layout waybills=$n $line"
      save[$n.$mode]=$(field "$line" save_seconds)
      total[$n.$mode]=$(awk -v a="$(field "$line" build_seconds)" -v b="${save[$n.$mode]}" 'BEGIN{print a+b}')
      bytes[$n.$mode]=$(field "$line" bytes)
      peak[$n.$mode]=$(field "$line" peak_kb)
    done
    check=$("$bench" compare "$work/out_${n}_${layout}_fast.pdf" "$work/out_${n}_${layout}_level4.pdf" || true)
    echo "layout=$layout waybills=$n fast-vs-level4 $check"
    awk -v l="$layout" -v n="$n" -v f="${save[$n.fast]}" -v s4="${save[$n.level4]}" \
        -v fb="${bytes[$n.fast]}" -v b2="${bytes[$n.level4x2]}" -v fp="${peak[$n.fast]}" -v p4="${peak[$n.level4]}" \
        'BEGIN { printf "layout=%s waybills=%s speedup=%.1fx (goal >= 8) bytes_vs_two_level4=%.3f (goal <= 1) peak_vs_level4=%.3f (goal <= 1)\n",
                 l, n, s4 / f, fb / b2, fp / p4 }'
  done
  awk -v l="$layout" -v a="${save[200.fast]}" -v b="${save[2000.fast]}" -v c="${total[200.fast]}" -v d="${total[2000.fast]}" \
      'BEGIN { printf "layout=%s fast save 2000/200=%.1fx, whole merge 2000/200=%.1fx (goal <= 12)\n", l, b / a, d / c }'
done
