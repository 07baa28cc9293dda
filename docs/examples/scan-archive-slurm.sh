#!/usr/bin/env bash
# Scans a sound archive on a Slurm cluster with orvanne-scan: one array task per part of the file list, then a
# merge job that runs when every part is done.
#
#   scan-archive-slurm.sh submit LIST OUTDIR PARTS [SBATCH OPTION...] [-- SCAN OPTION...]
#
# LIST holds one sound file a line (absolute paths, or relative to the directory of the submit). OUTDIR gets a
# copy of the list, one part-K-of-N.jsonl per finished part, the tasks' logs in logs/, and at the end results.csv,
# results.json and summary.txt (a later merge replaces them whole). The scan options (--patterns, --only,
# --length, --threshold, --method, --threads) are the same for every part and are kept in OUTDIR/scan-options.
#
# Each part is written under a temporary name and renamed when orvanne-scan has finished with status 0, so a
# part file is always complete. Submitting again with the same LIST, OUTDIR and PARTS submits only the parts
# that have no part file (a task that was cancelled, timed out or failed) and the merge; with everything done,
# only the merge. The merge job depends on the array (afterok), so it runs only when every part succeeded.
#
# orvanne-scan is taken from $ORVANNE_SCAN, else from PATH. Status: 0 submitted (the job ids on standard
# output, "array JOBID" and "merge JOBID"); 2 for bad arguments, a list that differs from the one in OUTDIR,
# or an sbatch that refused.
set -euo pipefail

scan_program=${ORVANNE_SCAN:-orvanne-scan}

die() {
  echo "scan-archive-slurm: $*" >&2
  exit 2
}

part_name() { echo "$1/part-$2-of-$3.jsonl"; }

# The missing parts as an --array list: "1,4,7".
missing_parts() {
  local out=$1 parts=$2 k list=""
  for ((k = 1; k <= parts; k++)); do
    [ -e "$(part_name "$out" "$k" "$parts")" ] || list+="${list:+,}$k"
  done
  echo "$list"
}

# Runs in an array task: part $SLURM_ARRAY_TASK_ID of PARTS.
run_task() {
  local out=$1 parts=$2 k=${SLURM_ARRAY_TASK_ID:?not run as an array task}
  local final temporary status=0
  final=$(part_name "$out" "$k" "$parts")
  if [ -e "$final" ]; then
    echo "part $k of $parts: done before"
    return 0
  fi
  # A task killed before it could rename leaves its temporary file; it is of no use to anyone.
  rm -f "$final".tmp.*
  temporary="$final.tmp.${SLURM_JOB_ID:-$$}"
  local options=()
  mapfile -t options < "$out/scan-options"
  "$scan_program" --format=jsonl --shard="$k/$parts" --files-from="$out/list" "${options[@]}" > "$temporary" ||
    status=$?
  if [ "$status" -ne 0 ]; then
    rm -f "$temporary"
    echo "part $k of $parts: orvanne-scan ended with status $status" >&2
    return "$status"
  fi
  mv -f "$temporary" "$final"
  echo "part $k of $parts: $(wc -l < "$final") coincidences"
}

# Runs as the merge job: every part into one CSV, one JSON and the summary, each renamed into place.
run_merge() {
  local out=$1 parts=$2 k inputs=()
  for ((k = 1; k <= parts; k++)); do
    inputs+=("$(part_name "$out" "$k" "$parts")")
    [ -e "${inputs[-1]}" ] || die "part $k of $parts is missing"
  done
  local suffix=".tmp.${SLURM_JOB_ID:-$$}"
  "$scan_program" --merge --format=csv --summary="$out/summary.txt$suffix" "${inputs[@]}" > "$out/results.csv$suffix"
  "$scan_program" --merge --format=json "${inputs[@]}" > "$out/results.json$suffix"
  {
    echo "files listed: $(grep -c . "$out/list" || true)"
    echo "parts: $parts"
    cat "$out/summary.txt$suffix"
  } > "$out/summary.txt$suffix.full"
  rm -f "$out/summary.txt$suffix"
  mv -f "$out/results.csv$suffix" "$out/results.csv"
  mv -f "$out/results.json$suffix" "$out/results.json"
  mv -f "$out/summary.txt$suffix.full" "$out/summary.txt"
  echo "merged $parts parts into $out/results.csv"
}

submit() {
  [ $# -ge 3 ] || die "usage: submit LIST OUTDIR PARTS [SBATCH OPTION...] [-- SCAN OPTION...]"
  local list=$1 out=$2 parts=$3
  shift 3
  [[ $parts =~ ^[1-9][0-9]*$ ]] || die "PARTS is a number from 1 on, not \"$parts\""
  [ -r "$list" ] || die "cannot read the list $list"
  local sbatch_options=() scan_options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    sbatch_options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  scan_options=("$@")

  mkdir -p "$out/logs" || die "cannot make $out"
  out=$(cd "$out" && pwd)
  # The parts are parts of one list with one set of options: a second submit must not mix in another.
  local options_text
  options_text=$(printf '%s\n' "${scan_options[@]}")
  if [ -e "$out/list" ]; then
    cmp -s "$list" "$out/list" || die "$out holds the parts of another list"
    [ "$options_text" = "$(cat "$out/scan-options")" ] || die "$out holds parts scanned with other options"
  else
    cp "$list" "$out/list.tmp.$$" && mv "$out/list.tmp.$$" "$out/list"
    printf '%s' "$options_text${options_text:+$'\n'}" > "$out/scan-options"
  fi

  local script missing dependency=() array_job=""
  script=$(readlink -f "${BASH_SOURCE[0]}")
  missing=$(missing_parts "$out" "$parts")
  if [ -n "$missing" ]; then
    array_job=$(sbatch --parsable "${sbatch_options[@]}" --job-name=orvanne-scan --array="$missing" \
      --output="$out/logs/part-%a-%A.log" --export=ALL,ORVANNE_SCAN="$scan_program" \
      "$script" task "$out" "$parts") || die "sbatch refused the array"
    array_job=${array_job%%;*}
    echo "array $array_job"
    dependency=(--dependency="afterok:$array_job" --kill-on-invalid-dep=yes)
  fi
  local merge_job
  merge_job=$(sbatch --parsable "${sbatch_options[@]}" "${dependency[@]}" --job-name=orvanne-merge \
    --output="$out/logs/merge-%j.log" --export=ALL,ORVANNE_SCAN="$scan_program" \
    "$script" merge "$out" "$parts") || die "sbatch refused the merge"
  echo "merge ${merge_job%%;*}"
}

case ${1:-} in
  submit) shift; submit "$@" ;;
  task) run_task "$2" "$3" ;;
  merge) run_merge "$2" "$3" ;;
  *) die "usage: $0 submit LIST OUTDIR PARTS [SBATCH OPTION...] [-- SCAN OPTION...]" ;;
esac
