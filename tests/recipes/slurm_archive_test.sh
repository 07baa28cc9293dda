#!/usr/bin/env bash
# docs/examples/scan-archive-slurm.sh on a real one-node Slurm cluster of this machine: munged with its own key
# and socket, slurmctld and slurmd on free loopback ports, all in a private directory and stopped at the end
# (also on failure). 320 short recordings are scanned as an array of 8 parts; part 3's first task is cancelled
# while it runs (after its scan, before the rename), so the merge is never started; the second submit runs only
# part 3 and the merge, and the merged results equal one local run over the list.
#
#   slurm_archive_test.sh ORVANNE ORVANNE_SCAN SCAN_ARCHIVE_SCRIPT
set -euo pipefail

orvanne_binary=$1 scan_binary=$2 archive_script=$3
for program in munged slurmctld slurmd sbatch squeue scancel sox; do
  command -v "$program" > /dev/null || { echo "FAIL: $program is not installed (scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 711 "$work"  # munged insists that every user may reach its socket's directory
daemons=()

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log "$work"/out/logs/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
  done
  exit 1
}

stop_cluster() {
  if [ -n "${SLURM_CONF:-}" ] && [ ${#daemons[@]} -gt 1 ]; then
    scancel --quiet --full --signal=KILL --user="$(id -un)" 2> /dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue -h 2> /dev/null)" ] && break
      sleep 0.2
    done
  fi
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap stop_cluster EXIT

# A loopback port nobody answers on.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 30000))
    (: < "/dev/tcp/127.0.0.1/$port") 2> /dev/null || { echo "$port"; return; }
  done
  fail "no free port"
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

queue_empty() { [ -z "$(squeue -h)" ]; }
node_idle() { [ "$(sinfo -h -o %T 2> /dev/null)" = "idle" ]; }

# The cluster.
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
munged --foreground --socket="$work/munge.socket" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
  --log-file="$work/munged.log" --seed-file="$work/munged.seed" > /dev/null 2>&1 &
daemons+=($!)
wait_for 10 test -S "$work/munge.socket" || fail "munged did not start"

host=$(hostname -s)
user=$(id -un)
mkdir -p "$work/state" "$work/spool"
cat > "$work/slurm.conf" << EOF
ClusterName=orvanne-test
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=node1 NodeAddr=127.0.0.1 NodeHostname=$host CPUs=8 State=UNKNOWN
PartitionName=scan Nodes=node1 Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i > /dev/null 2>&1 &
daemons+=($!)
slurmd -D -N node1 > /dev/null 2>&1 &
daemons+=($!)
wait_for 30 node_idle || fail "the node did not come up"

# The recordings: a quiet room with a four-second bell now and then; the pattern is that bell, recorded by the
# program from a file where it begins at 5.0 s.
cd "$work"
sox -R -n -r 6144 -c 1 -b 16 room.wav synth 3 whitenoise vol 0.004
sox -R -n -r 6144 -c 1 -b 16 ring.wav synth 4 pinknoise vol 0.5 fade 0 4 1.5
sox room.wav room.wav ring.wav bell5.wav trim 1
printf '0.1 key Enter\n0.2 key Home\n0.3 key Left\n0.4 key Left\n4.8 key Enter\n9 quit\n' > record1.txt
"$orvanne_binary" --headless --clock=virtual --keys=record1.txt --line-in=file:bell5.wav > /dev/null 2>&1
[ -f patterns/patt001.wav ] || fail "the program recorded no pattern"
sox room.wav ring.wav room.wav ring.wav room.wav source.wav repeat 7
mkdir archive
for ((i = 0; i < 320; i++)); do
  echo "archive/room-$((i * 37 % 320)).wav"
done > list.txt
i=0
while read -r file; do
  sox source.wav "$file" trim "$((i * 13 % 60))" "$((2 + i % 5))"
  i=$((i + 1))
done < list.txt

# One local run over the sorted list: what the cluster must give.
LC_ALL=C sort list.txt > sorted.txt
"$scan_binary" --patterns=patterns --threads=2 --format=csv --files-from=sorted.txt > local.csv
[ "$(wc -l < local.csv)" -gt 20 ] || fail "the local run found too few coincidences: $(wc -l < local.csv)"

# Part 3's first task holds after its scan, before the task can rename its output, until it is cancelled.
cat > slow-scan.sh << EOF
#!/usr/bin/env bash
status=0
"$scan_binary" "\$@" || status=\$?
if [[ " \$* " == *" --shard=3/8 "* ]] && mkdir "$work/part3-held" 2> /dev/null; then sleep 300; fi
exit \$status
EOF
chmod +x slow-scan.sh
export ORVANNE_SCAN=$work/slow-scan.sh

submitted=$("$archive_script" submit list.txt out 8 --time=5 -- --patterns=patterns --threads=1)
array=$(awk '$1 == "array" {print $2}' <<< "$submitted")
[ -n "$array" ] || fail "no array submitted: $submitted"
wait_for 60 test -d part3-held || fail "part 3 never ran"
scancel "${array}_3"
wait_for 60 queue_empty || fail "the jobs did not end after the cancel"
[ ! -e out/results.csv ] || fail "the merge ran although part 3 was cancelled"
[ ! -e out/part-3-of-8.jsonl ] || fail "the cancelled part counts as done"
for k in 1 2 4 5 6 7 8; do
  [ -e "out/part-$k-of-8.jsonl" ] || fail "part $k is missing"
done

resubmitted=$("$archive_script" submit list.txt out 8 --time=5 -- --patterns=patterns --threads=1)
second=$(awk '$1 == "array" {print $2}' <<< "$resubmitted")
[ -n "$second" ] || fail "the second submit ran no array: $resubmitted"
wait_for 60 queue_empty || fail "the second submit did not end"
[ "$(ls out/logs | grep -c -- "-$second.log")" = 1 ] && [ -e "out/logs/part-3-$second.log" ] ||
  fail "the second submit ran other parts than part 3: $(ls out/logs)"
[ -e out/results.csv ] || fail "no merged results"
cmp out/results.csv local.csv || fail "the merged results differ from the local run"
grep -q '^files listed: 320$' out/summary.txt || fail "the summary: $(cat out/summary.txt)"
grep -q '^parts: 8$' out/summary.txt || fail "the summary: $(cat out/summary.txt)"
[ "$(ls out | grep -c '\.tmp\.')" = 0 ] || fail "temporary files were left: $(ls out)"

# Everything done: a third submit only merges.
again=$("$archive_script" submit list.txt out 8 -- --patterns=patterns --threads=1)
! grep -q '^array' <<< "$again" || fail "a third submit ran parts again: $again"
wait_for 30 queue_empty || fail "the merge alone did not end"
cmp out/results.csv local.csv || fail "the merge alone differs"
echo "slurm archive: $(($(wc -l < local.csv) - 1)) coincidences in 320 files; part 3 cancelled and redone alone"
