#!/usr/bin/env bash
# Makes the test machine's disk image once: a Debian system with 32-bit Wine,
# Xvfb and CTest, booted by run.sh when this host cannot run 32-bit x86 code
# itself. Prints the folder that holds the kernel, the initial RAM disk and
# the disk image. The image is kept between runs, keyed by this script and the
# guest's first process, so a change to either makes a new one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
key=$(cat "$here/image.sh" "$here/guest-init.sh" | sha256sum | cut -c1-12)
dir=${K940_TESTVM_DIR:-/var/cache/k940-testvm}/$key
[[ -f $dir/ready ]] && { echo "$dir"; exit 0; }
mkdir -p "$dir"
exec 9>"$dir.lock"
flock 9
[[ -f $dir/ready ]] && { echo "$dir"; exit 0; }
# From here only the last line may reach standard output: the caller takes it
# as the folder. Everything else goes to standard error or a log.
exec 3>&1 1>&2

root=$dir/rootfs
rm -rf "$root"
echo "testvm: making the test machine's system (once; a few minutes)" >&2
mirror=${K940_DEBIAN_MIRROR:-http://deb.debian.org/debian}
debootstrap --variant=minbase \
  --include=linux-image-amd64,kmod,udev,iproute2,procps,ca-certificates \
  bookworm "$root" "$mirror" >"$dir/debootstrap.log" 2>&1 ||
  { tail -20 "$dir/debootstrap.log" >&2; exit 1; }
chroot "$root" dpkg --add-architecture i386 >>"$dir/apt.log" 2>&1
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
chroot "$root" apt-get update -qq >>"$dir/apt.log" 2>&1 || { tail -20 "$dir/apt.log" >&2; exit 1; }
DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -qq --no-install-recommends \
  wine wine32:i386 xvfb xauth cmake locales libjpeg62-turbo:i386 libtiff6:i386 fonts-dejavu-core \
  >>"$dir/apt.log" 2>&1 || { tail -20 "$dir/apt.log" >&2; exit 1; }
# Tests run programs in other locales (A4 and metric, code pages 936 and 949).
printf 'en_US.UTF-8 UTF-8\nen_GB.UTF-8 UTF-8\nzh_CN.UTF-8 UTF-8\nko_KR.UTF-8 UTF-8\n' >"$root/etc/locale.gen"
chroot "$root" locale-gen >>"$dir/apt.log" 2>&1
chroot "$root" apt-get clean >>"$dir/apt.log" 2>&1
# The 9p modules must load before the work tree can be mounted.
printf '9p\n9pnet\n9pnet_virtio\n' >>"$root/etc/modules"
install -m 755 "$here/guest-init.sh" "$root/sbin/k940-init"
umount "$root/proc"; trap - EXIT
cp "$root"/boot/vmlinuz-* "$dir/vmlinuz"
cp "$root"/boot/initrd.img-* "$dir/initrd"
rm -f "$dir/disk.img"
# mke2fs says "Creating regular file" on standard output even with -q.
mke2fs -q -t ext4 -L k940root -d "$root" "$dir/disk.img" 6G >"$dir/mke2fs.log" 2>&1 ||
  { tail -20 "$dir/mke2fs.log" >&2; exit 1; }
rm -rf "$root"
touch "$dir/ready"
echo "$dir" >&3
