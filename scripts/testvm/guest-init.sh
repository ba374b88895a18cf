#!/bin/bash
# First process of the test machine: mounts what programs need, mounts the
# host's work tree at the same path, runs the job named on the kernel command
# line and powers the machine off with the job's exit code written beside it.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
# Loopback only (no network card): RPC over TCP and named pipes to this
# machine's own name must resolve and connect.
ip link set lo up
hostname k940-test
printf '127.0.0.1 localhost\n127.0.1.1 k940-test\n' >/etc/hosts
arg() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
dir=$(arg k940.dir)
job=$(arg k940.job)
modprobe 9pnet_virtio 2>/dev/null; modprobe 9p 2>/dev/null
# Each test program runs on a copy-on-write copy of the prefix.
modprobe overlay 2>/dev/null
mkdir -p "$dir"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=1048576,cache=loose k940 "$dir"
cd "$dir"
export HOME=/root LANG=C.UTF-8
bash "$job" > /dev/console 2>&1
echo $? > "$job.rc"
sync
echo o > /proc/sysrq-trigger
sleep 10
