# Sourced: a one-node Slurm cluster of this machine in a private directory and a generated archive, for the
# archive test and its benchmark. start_cluster makes $work (0711: munged insists that every user may reach its socket's directory),
# starts munged with its own key and socket, slurmctld and slurmd on free loopback ports, exports SLURM_CONF and
# waits for the node; an EXIT trap cancels every job and stops the three daemons, then removes $work, also when
# the caller fails. Every wait is bounded.

cluster_daemons=()

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$work"/*.log "$work"/out/logs/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
  done
  exit 1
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

stop_cluster() {
  if [ -n "${SLURM_CONF:-}" ] && [ ${#cluster_daemons[@]} -gt 1 ]; then
    scancel --quiet --full --signal=KILL --user="$(id -un)" 2> /dev/null || true
    wait_for 10 queue_empty 2> /dev/null || true
  fi
  local pid
  for pid in "${cluster_daemons[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${cluster_daemons[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$work"
}

# A loopback port nobody answers on.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 30000))
    (: < "/dev/tcp/127.0.0.1/$port") 2> /dev/null || { echo "$port"; return; }
  done
  fail "no free port"
}

# start_cluster CPUS
start_cluster() {
  local cpus=$1 program
  for program in munged slurmctld slurmd sbatch squeue scancel sinfo; do
    command -v "$program" > /dev/null || { echo "FAIL: $program is not installed (scripts/setup.sh)" >&2; exit 1; }
  done
  work=$(mktemp -d)
  chmod 711 "$work"
  trap stop_cluster EXIT

  dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
  chmod 400 "$work/munge.key"
  munged --foreground --socket="$work/munge.socket" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
    --log-file="$work/munged.log" --seed-file="$work/munged.seed" > /dev/null 2>&1 &
  cluster_daemons+=($!)
  wait_for 10 test -S "$work/munge.socket" || fail "munged did not start"

  local host user
  host=$(hostname -s)
  user=$(id -un)
  mkdir -p "$work/state" "$work/spool"
  cat > "$work/slurm.conf" << CONF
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
NodeName=node1 NodeAddr=127.0.0.1 NodeHostname=$host CPUs=$cpus State=UNKNOWN
PartitionName=scan Nodes=node1 Default=YES MaxTime=60 State=UP
CONF
  export SLURM_CONF=$work/slurm.conf
  slurmctld -D -i > /dev/null 2>&1 &
  cluster_daemons+=($!)
  slurmd -D -N node1 > /dev/null 2>&1 &
  cluster_daemons+=($!)
  wait_for 30 node_idle || fail "the node did not come up"
}

# make_archive ORVANNE COUNT SHORTEST: in the current directory, patterns/patt001.wav (a four-second bell in a
# quiet room, recorded by the program from a file where it begins at 5.0 s) and COUNT recordings of SHORTEST to
# SHORTEST + 4 seconds cut from a minute of that room with the bell now and then, listed in list.txt in no
# particular order.
make_archive() {
  local orvanne_binary=$1 count=$2 shortest=$3 i file
  sox -R -n -r 6144 -c 1 -b 16 room.wav synth 3 whitenoise vol 0.004
  sox -R -n -r 6144 -c 1 -b 16 ring.wav synth 4 pinknoise vol 0.5 fade 0 4 1.5
  sox room.wav room.wav ring.wav bell5.wav trim 1
  printf '0.1 key Enter\n0.2 key Home\n0.3 key Left\n0.4 key Left\n4.8 key Enter\n9 quit\n' > record1.txt
  "$orvanne_binary" --headless --clock=virtual --keys=record1.txt --line-in=file:bell5.wav > /dev/null 2>&1
  [ -f patterns/patt001.wav ] || fail "the program recorded no pattern"
  sox room.wav ring.wav room.wav ring.wav room.wav source.wav repeat 7
  mkdir -p archive
  for ((i = 0; i < count; i++)); do
    echo "archive/room-$((i * 37 % count)).wav"
  done > list.txt
  i=0
  while read -r file; do
    sox source.wav "$file" trim "$((i * 13 % 60))" "$((shortest + i % 5))"
    i=$((i + 1))
  done < list.txt
}
