#!/usr/bin/env bash
# Runs a job script on the test machine: boots it under the emulator with the
# work tree at the same path, shows what the job prints and returns its exit
# code. Usage: run.sh <work tree> <job script inside the work tree> [memory MB] [cpus]
set -euo pipefail
tree=$(cd "$1" && pwd)
job=$2
mem=${3:-${K940_TESTVM_MEM:-8192}}
cpus=${4:-${K940_TESTVM_CPUS:-$(nproc)}}
img=$("$(dirname "$0")/image.sh")
for f in vmlinuz initrd disk.img; do
  if [[ ! -f $img/$f ]]; then
    echo "testvm: the test machine's folder '$img' has no $f; remove it and run again to make it anew" >&2
    exit 1
  fi
done
rm -f "$job.rc"
# The Wine prefix made on the first run is kept with the image.
if [[ -f $img/prefix.tar ]]; then
  mkdir -p "$tree/.testvm" && { ln -f "$img/prefix.tar" "$tree/.testvm/prefix.tar" 2>/dev/null || cp "$img/prefix.tar" "$tree/.testvm/prefix.tar"; }
fi
# A copy-on-write overlay keeps the image as it was made.
overlay=$(mktemp --suffix=.qcow2)
trap 'rm -f "$overlay"' EXIT
qemu-img create -q -f qcow2 -F raw -b "$img/disk.img" "$overlay"
qemu-system-x86_64 -accel tcg,thread=multi -cpu max,smap=off -smp "$cpus" -m "$mem" \
  -nographic -no-reboot -nodefaults -serial stdio -nic none \
  -kernel "$img/vmlinuz" -initrd "$img/initrd" \
  -append "root=/dev/vda rw init=/sbin/k940-init console=ttyS0 quiet loglevel=3 k940.dir=$tree k940.job=$job" \
  -drive file="$overlay",if=virtio,format=qcow2 \
  -virtfs local,path="$tree",mount_tag=k940,security_model=none,id=k940 \
  </dev/null
if [[ -f $tree/.testvm/prefix.tar && ! -f $img/prefix.tar ]]; then
  cp "$tree/.testvm/prefix.tar" "$img/prefix.tar.new" && mv "$img/prefix.tar.new" "$img/prefix.tar"
fi
[[ -f "$job.rc" ]] || { echo "testvm: the job did not finish" >&2; exit 1; }
exit "$(cat "$job.rc")"
