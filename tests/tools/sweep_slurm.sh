#!/usr/bin/env bash
# A real one-node Slurm cluster on this machine (munged, slurmctld and slurmd
# started here, on loopback, no systemd) runs a 6-run sweep's job array; its
# collected summary must equal the same sweep run locally.
# Usage: sweep_slurm.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
sweep="$build/ambrel2-sweep"
limit=${AMBREL_SLURM_WAIT:-300}  # seconds the job array may take

skip() { echo "SKIPPED: Slurm sweep test: $*"; exit 0; }
fail() { echo "FAILED: Slurm sweep test: $*"; exit 1; }
[ "${AMBREL_SKIP_SLURM:-0}" = 1 ] && skip "AMBREL_SKIP_SLURM=1"
[ "$(id -u)" = 0 ] || skip "starting slurmd and munged needs root"
for tool in munged slurmctld slurmd sbatch squeue sinfo scancel; do
  command -v "$tool" >/dev/null || skip "'$tool' is not installed (scripts/deps.sh installs slurm-wlm and munge)"
done
[ -x "$sweep" ] || fail "$sweep is not built"

tmp=$(mktemp -d /tmp/ambrel2-slurm.XXXXXX)
chmod 755 "$tmp"  # munged wants its socket's folder reachable by every user
daemons=()
stop_all() {
  if [ -n "${SLURM_CONF:-}" ] && [ -n "${job:-}" ]; then
    scancel "$job" 2>/dev/null
    for _ in $(seq 50); do [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break; sleep 0.2; done
  fi
  # Newest first: slurmd, slurmctld, then munged.
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do kill "${daemons[i]}" 2>/dev/null; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap stop_all EXIT
trap 'exit 1' INT TERM
show_logs() { for f in "$tmp"/*.log; do echo "== $f"; tail -n 20 "$f"; done; }

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
base=$((20000 + RANDOM % 20000))
while ! port_free "$base" || ! port_free $((base + 1)); do base=$((base + 2)); done

# Munge with a key of its own.
mungekey -c -k "$tmp/munge.key" >/dev/null 2>&1 || dd if=/dev/urandom of="$tmp/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$tmp/munge.key"
munged -F -f --socket="$tmp/munge.sock" --key-file="$tmp/munge.key" --pid-file="$tmp/munged.pid" \
  --log-file="$tmp/munged.log" --seed-file="$tmp/munged.seed" >"$tmp/munged.out.log" 2>&1 &
daemons+=($!)
for _ in $(seq 50); do [ -S "$tmp/munge.sock" ] && break; sleep 0.1; done
[ -S "$tmp/munge.sock" ] || { show_logs; fail "munged did not start"; }

host=$(hostname -s)
mkdir -p "$tmp/state" "$tmp/spool"
: > "$tmp/plugstack.conf"
cat > "$tmp/slurm.conf" <<CONF
ClusterName=ambrel2test
SlurmctldHost=localhost
SlurmctldPort=$base
SlurmdPort=$((base + 1))
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge.sock
PlugStackConfig=$tmp/plugstack.conf
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=sweep Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" >"$tmp/slurmctld.out.log" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >"$tmp/slurmd.out.log" 2>&1 &
daemons+=($!)
state=
for _ in $(seq 100); do
  state=$(sinfo -h -o %T 2>/dev/null | head -n 1)
  [ "$state" = idle ] && break
  sleep 0.3
done
[ "$state" = idle ] || { show_logs; fail "the node did not become idle (state '$state')"; }
echo "slurm: one node '$host' idle, slurmctld on 127.0.0.1:$base, slurmd on 127.0.0.1:$((base + 1))"

if command -v ss >/dev/null; then
  listening=$(ss -Hltn "( sport = :$base or sport = :$((base + 1)) )" | awk '{print $4}' | sort -u | tr '\n' ' ')
  echo "slurm: listening on $listening"
  for address in $listening; do
    case "$address" in 127.0.0.1:*) ;; *) fail "a daemon listens beyond loopback: $address" ;; esac
  done
fi

sweep_args=(--seeds 1-3 --vary eMutationValue=0,01:0,03 --preset boot --run 1500 --clock-ms-per-frame 20)
"$sweep" --out "$tmp/local" "${sweep_args[@]}" --jobs 3 >"$tmp/local-sweep.log" 2>&1 || { cat "$tmp/local-sweep.log"; fail "the local sweep failed"; }
"$sweep" --out "$tmp/cluster" "${sweep_args[@]}" --emit slurm --jobs 4 >/dev/null || fail "--emit slurm failed"
grep -q '^#SBATCH --array=0-5%4$' "$tmp/cluster/sweep.sbatch" || fail "no job array line in sweep.sbatch"

job=$(sbatch --parsable "$tmp/cluster/sweep.sbatch") || { show_logs; fail "sbatch refused the script"; }
job=${job%%;*}
echo "slurm: submitted job array $job"
start=$SECONDS
while [ -n "$(squeue -h -j "$job" 2>/dev/null)" ]; do
  [ $((SECONDS - start)) -lt "$limit" ] || { show_logs; fail "job $job still queued or running after ${limit}s"; }
  sleep 0.5
done
echo "slurm: job array $job ended after $((SECONDS - start))s"
tasks=$(ls "$tmp/cluster/runs"/slurm-"$job"_*.out 2>/dev/null | wc -l)
[ "$tasks" = 6 ] || { show_logs; fail "$tasks of 6 array tasks left a Slurm log"; }

"$sweep" --out "$tmp/cluster" --collect || { cat "$tmp/cluster/runs"/slurm-*.out; fail "--collect found unfinished runs"; }
without_wall() { sed 's/,[^,]*$//' "$1"; }
diff <(without_wall "$tmp/local/summary.csv") <(without_wall "$tmp/cluster/summary.csv") \
  || fail "the cluster's summary differs from the local one"
cmp "$tmp/local/best.dna" "$tmp/cluster/best.dna" || fail "best.dna differs"
for run in "$tmp/local/runs"/*/; do
  name=$(basename "$run")
  for f in stats.csv dump.json Ambrel2.dna; do
    cmp -s "$run/$f" "$tmp/cluster/runs/$name/$f" || fail "runs/$name/$f differs"
  done
done
echo "PASSED: Slurm sweep test: 6 array tasks, the summary equals the local sweep's"
