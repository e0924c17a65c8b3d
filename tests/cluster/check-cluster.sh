#!/usr/bin/env bash
# The job array script on a real one-node batch cluster on this machine: Debian's
# slurm-wlm and munge (installed when missing), a munge daemon with its own key, and the
# controller and the node daemon on localhost, all configured and kept in a scratch
# folder (SLURM_CONF points at it; the machine's own configuration is never read or
# touched, free ports are taken). 64 generated two-column files, some with odd lengths
# and spaces in their names, go through the script twice at once: with its own options
# and with the legacy format given after the folders, with different numbers of tasks
# and CPUs per task. Every result must be byte-identical to a single run of its file,
# and each task must have run with its --cpus-per-task threads. A step that waits for
# the first array merges its summary parts as README shows, into the summary of one run
# over all the files. A third array over a failing file fails, and its merged summary
# still holds every file, the failed one with its message.
#
# It needs root (the daemons switch to the job's user; apt-get), and the Debian mirror
# when the packages are missing. No systemd and no cgroups: processes are tracked by
# /proc (proctrack/linuxproc), tasks are not bound (task/none), nothing is accounted.
# slurmd loads a cgroup plugin all the same and fails where it finds no cgroup file
# system it can use (a chroot, cgroup v2 without systemd, a hybrid layout); pointed at
# an empty folder of the scratch as cgroup v1 without automount, it loads and touches
# no cgroup.
# It runs only when TAVELO_CLUSTER_TESTS=1 (scripts/run-tests.sh sets it as root);
# otherwise it is reported as skipped. Asked for, anything that stops it fails it.
# Usage: tests/cluster/check-cluster.sh SOURCE_DIR TAVELO
set -euo pipefail
skip=77
if [ "${TAVELO_CLUSTER_TESTS:-0}" != 1 ]; then
  echo "skipped: set TAVELO_CLUSTER_TESTS=1 (as root) to run the job array on a one-node cluster"
  exit $skip
fi
fail() { echo "FAILED: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the cluster test needs root (to install slurm-wlm and munge and run their daemons)"
script="$(cd "$1" && pwd)/scripts/slurm-example.sh"
tavelo="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
[ -x "$tavelo" ] || fail "no program $tavelo"
[ -x /usr/bin/python3 ] || fail "no /usr/bin/python3 to pick free ports and write the inputs"
# A test run inside a job of another cluster must not hand its settings to this one, nor
# the caller its choices to the script.
unset PATTERN SUMMARY
while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep -E '^(SLURM|SBATCH|SALLOC|SRUN)_' || true)

echo "--- packages"
missing=0
for program in slurmctld slurmd sbatch sinfo squeue scancel munged mungekey; do
  command -v "$program" >/dev/null || missing=1
done
if [ "$missing" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_log=$(mktemp)
  if ! apt-get install -y --no-install-recommends slurm-wlm munge >"$apt_log" 2>&1; then
    apt-get update >>"$apt_log" 2>&1 || true
    apt-get install -y --no-install-recommends slurm-wlm munge >>"$apt_log" 2>&1 ||
      { tail -20 "$apt_log"; rm -f "$apt_log"; fail "apt-get could not install slurm-wlm and munge"; }
  fi
  rm -f "$apt_log"
fi

scratch=$(mktemp -d -t tavelo-cluster.XXXXXX)
chmod 755 "$scratch"
# munged wants every folder above its socket open to all, which a private TMPDIR is not.
folder=$(dirname "$scratch")
while [ "$folder" != / ]; do
  if [ "$(($(stat -c %#a "$folder") & 1))" -eq 0 ]; then
    rm -rf "$scratch"
    fail "munged cannot use a socket below $folder, which not every user may enter: set TMPDIR"
  fi
  folder=$(dirname "$folder")
done
daemons=() waiters=()
cleanup() {
  local pid job
  # A waiting sbatch left by a failure: timeout passes the signal on to it.
  for job in "$scratch"/log/*.pid; do
    if [ -e "$job" ]; then kill "$(cat "$job")" 2>/dev/null || true; fi
  done
  # Only this cluster's jobs: its controller knows no other.
  if [ "${#daemons[@]}" -ge 2 ]; then
    for job in $(SLURM_CONF="$scratch/slurm.conf" squeue -h -o %A 2>/dev/null || true); do
      SLURM_CONF="$scratch/slurm.conf" scancel "$job" 2>/dev/null || true
    done
  fi
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  # slurmd may take seconds to end while it cancels steps; then it is killed.
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  for pid in "${daemons[@]}" "${waiters[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
show_logs() {
  local log
  for log in "$scratch"/log/*; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")"
    tail -15 "$log"
  done
}
fail() { echo "FAILED: $*"; show_logs; exit 1; }
mkdir -p "$scratch"/{munge,state,spool,log,in,bad}

echo "--- daemons"
mungekey --create --keyfile="$scratch/munge/munge.key"
munged -F --key-file="$scratch/munge/munge.key" --socket="$scratch/munge/socket" \
  --pid-file="$scratch/munge/munged.pid" --seed-file="$scratch/munge/seed" \
  --log-file="$scratch/log/munged.log" >/dev/null 2>&1 &
daemons+=($!)
for _ in $(seq 100); do [ -S "$scratch/munge/socket" ] && break; sleep 0.05; done
[ -S "$scratch/munge/socket" ] || fail "munged made no socket"

read -r controller_port node_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in sockets])')
# The node as slurmd finds it (CPUs, sockets, cores, threads, memory), named localhost.
# (SLURM_CONF names the file to come: nothing reads the machine's configuration.)
SLURM_CONF="$scratch/slurm.conf" slurmd -V
hardware=$(SLURM_CONF="$scratch/slurm.conf" slurmd -C | sed -n '1s/^NodeName=[^ ]* //p')
cpus=$(sed -n 's/.*CPUs=\([0-9]*\).*/\1/p' <<<"$hardware")
[ -n "$cpus" ] || fail "slurmd -C gives no CPUs: $hardware"
cat >"$scratch/slurm.conf" <<EOF
ClusterName=tavelo
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$scratch/munge/socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
# sbatch --wait polls every 2 s only while MinJobAge is at most 4 s; a finished task
# lets the next one start within a second, not three.
MinJobAge=4
SchedulerParameters=batch_sched_delay=0
NodeName=localhost NodeAddr=127.0.0.1 $hardware State=UNKNOWN
PartitionName=batch Nodes=localhost Default=YES MaxTime=10 State=UP
EOF
mkdir "$scratch/cgroup"
cat >"$scratch/cgroup.conf" <<EOF
CgroupPlugin=cgroup/v1
CgroupMountpoint=$scratch/cgroup
CgroupAutomount=no
EOF
export SLURM_CONF="$scratch/slurm.conf"
# In the foreground they stay children of this script; their logs are in log/.
slurmctld -D >/dev/null 2>&1 &
daemons+=($!)
slurmd -D -N localhost >/dev/null 2>&1 &
daemons+=($!)
state=
for _ in $(seq 150); do
  state=$(sinfo -h -n localhost -o %T 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || fail "the node is '$state', not idle, after 30 s"
echo "node localhost idle with $cpus CPUs"

echo "--- 64 files"
/usr/bin/python3 - "$scratch/in" <<'EOF'
import math, random, sys
folder = sys.argv[1]
random.seed(64)
for i in range(64):
    # A few thousand lines, every other count odd; some names with spaces.
    lines = 2000 + 97 * i + (i % 2)
    name = f"run {i:02d}.dat" if i % 3 == 0 else f"run-{i:02d}.dat"
    with open(f"{folder}/{name}", "w") as f:
        for n in range(lines):
            t = n / 2000
            f.write(f"{t:.6f}\t{math.sin(2 * math.pi * (50 + i) * t) + random.gauss(0, 0.3):.6f}\n")
EOF
printf 'not a spectrum\n' >"$scratch/in/notes.txt"
# A folder with a file that fails between two that do not.
cp "$scratch/in/run-01.dat" "$scratch/bad/a.dat"
printf '0 1\n0.1 x\n' >"$scratch/bad/b.dat"
cp "$scratch/in/run-02.dat" "$scratch/bad/c.dat"

echo "--- job arrays"
# The script's own #SBATCH lines ask for 8 CPUs per task, more than a small machine
# has: the command line sets the CPUs per task and the number of tasks.
per_task=1
[ "$cpus" -lt 4 ] || per_task=2
legacy=(--format=legacy -c 2 -f 2000)
PATH="$(dirname "$tavelo"):$PATH"
export PATH
started=$(date +%s)
# submit NAME SBATCH-OPTION... [-- SCRIPT-ARGUMENT...]: a waiting sbatch in the
# background; its job number lands in log/NAME.id at once, its status in
# log/NAME.status at its end.
submit() {
  local name=$1 sbatch_options=() status=0
  shift
  while [ "$#" -gt 0 ] && [ "$1" != -- ]; do sbatch_options+=("$1"); shift; done
  [ "$#" -eq 0 ] || shift
  {
    timeout 120 sbatch --wait --parsable --chdir="$scratch" --time=5 --output="$scratch/log/$name-%a.out" \
      "${sbatch_options[@]}" "$@" >"$scratch/log/$name.id" &
    echo $! >"$scratch/log/$name.pid"
    wait $! || status=$?
    rm "$scratch/log/$name.pid"
    echo "$status" >"$scratch/log/$name.status"
  } &
  waiters+=($!)
}
# job_of NAME: the job number of a submitted array, once sbatch has it.
job_of() {
  local id=
  for _ in $(seq 100); do
    id=$(cut -d';' -f1 "$scratch/log/$1.id")
    [ -z "$id" ] || break
    sleep 0.1
  done
  [ -n "$id" ] || fail "sbatch gave no job number for '$1'"
  echo "$id"
}
# merge_after NAME FOLDER: README's merge step, waiting for the array NAME.
merge_after() {
  submit "merge-$1" --dependency=afterany:"$(job_of "$1")" -- \
    --wrap="tavelo --merge-summaries=$2/summary.csv $2/summary-*.csv"
}
submit own --array=0-3 --cpus-per-task=1 -- "$script" in out-own
submit legacy --array=0-6 --cpus-per-task="$per_task" --export=ALL,SUMMARY=no -- \
  "$script" in out-legacy "${legacy[@]}"
submit bad --array=0-1 --cpus-per-task=1 -- "$script" bad out-bad
merge_after own out-own
merge_after bad out-bad
for pid in "${waiters[@]}"; do wait "$pid"; done
waiters=()
for name in own legacy merge-own merge-bad; do
  status=$(cat "$scratch/log/$name.status")
  [ "$status" = 0 ] || { cat "$scratch/log/$name"-*.out; fail "the job '$name' ended with status $status"; }
done
echo "three arrays done in $(($(date +%s) - started)) s"
# The task that meets the failing file fails, and sbatch --wait says so; the other
# files of its share are written all the same.
status=$(cat "$scratch/log/bad.status")
[ "$status" = 1 ] || fail "the job array over a failing file ended with status $status, not 1"
grep -q "b.dat" "$scratch/log/bad-0.out" "$scratch/log/bad-1.out" || fail "no task log names the failing file"
if [ ! -s "$scratch/out-bad/a.csv" ] || [ ! -s "$scratch/out-bad/c.csv" ] || [ -e "$scratch/out-bad/b.csv" ]; then
  fail "the array over a failing file wrote: $(cd "$scratch/out-bad" && echo *)"
fi
# afterany: the merge runs after a failed task too, and the table holds every file.
rows=$(grep -v '^#' "$scratch/out-bad/summary.csv" | tail -n +2)
[ "$(cut -d, -f1 <<<"$rows" | tr '\n' ' ')" = "bad/a.dat bad/b.dat bad/c.dat " ] ||
  fail "the merged summary of the failing array has the rows: $rows"
if [ "$(grep -c -e '^bad/a.dat,ok,' -e '^bad/c.dat,ok,' <<<"$rows")" -ne 2 ] || grep -q '^bad/b.dat,ok,' <<<"$rows"; then
  fail "the merged summary of the failing array does not show which file failed: $rows"
fi

echo "--- results"
# check_array NAME TASKS CPUS EXTENSION OPTION...: the logs and outputs of one array.
check_array() {
  local name=$1 tasks=$2 threads=$3 extension=$4 task taken=0 log count
  shift 4
  for ((task = 0; task < tasks; task++)); do
    log="$scratch/log/$name-$task.out"
    [ -e "$log" ] || fail "$name: task $task left no log"
    count=$(sed -n "s/^task $task of $tasks: \([0-9]*\) of 64 files, $threads threads\$/\1/p" "$log")
    [ -n "$count" ] || { cat "$log"; fail "$name: task $task does not report its share with $threads threads"; }
    taken=$((taken + count))
  done
  [ "$taken" -eq 64 ] || fail "$name: the tasks took $taken files, not 64"
  local outputs
  outputs=$(find "$scratch/out-$name" -type f ! -name 'summary*.csv' | wc -l)
  [ "$outputs" -eq 64 ] || fail "$name: $outputs outputs, not 64"
  # The single runs, a few at once, from the folder the tasks ran in: the analysis file
  # names its input as it was given.
  mkdir "$scratch/one-$name"
  # shellcheck disable=SC2016 # the inner script expands its own arguments
  (cd "$scratch" && printf '%s\0' in/*.dat) |
    TAVELO_THREADS=1 xargs -0 -n 1 -P "$cpus" bash -c '
      folder=$1 program=$2 name=$3 extension=$4
      shift 4
      input=${!#}
      cd "$folder" && exec "$program" "${@:1:$#-1}" -o "one-$name/$(basename "$input" .dat).$extension" "$input"
    ' _ "$scratch" "$tavelo" "$name" "$extension" "$@" || fail "$name: a single run failed"
  local input base
  for input in "$scratch"/in/*.dat; do
    base=$(basename "$input" .dat)
    cmp "$scratch/one-$name/$base.$extension" "$scratch/out-$name/$base.$extension" ||
      fail "$name: the output of '$base' differs from its single run"
  done
}
own_options=(--format=csv --window=hann --segment=4096 -c 2 -f 2000)
check_array own 4 1 csv "${own_options[@]}"
check_array legacy 7 "$per_task" txt "${legacy[@]}"
echo "every output of both arrays equals the single run of its file"

# The merged parts are the summary of one run over all the files, in their byte order.
parts=$(find "$scratch/out-own" -name 'summary-*.csv' -printf '%f ' | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$parts" = "summary-0000.csv summary-0001.csv summary-0002.csv summary-0003.csv " ] ||
  fail "the summary parts are: $parts"
[ -z "$(find "$scratch/out-legacy" -name 'summary*')" ] || fail "SUMMARY=no wrote a summary part"
mapfile -d '' -t all < <(cd "$scratch" && find in -name '*.dat' -print0 | LC_ALL=C sort -z)
(cd "$scratch" && "$tavelo" "${own_options[@]}" --output-dir=all --summary=all.csv -- "${all[@]}") ||
  fail "the run over all the files failed"
cmp "$scratch/all.csv" "$scratch/out-own/summary.csv" ||
  fail "the merged summary differs from the summary of one run over all the files"
echo "the merged summary equals the summary of one run over all the files"
