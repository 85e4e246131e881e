# The two DOS machines the DOS tests run on; sourced by tests/dos/case_host.sh
# and bench/run-dos-benchmarks.
#
#   dosbox_run DRIVE BATCH SECS [CONF]
#                                runs DOSBox headless with the folder DRIVE
#                                as C: and calls C:\BATCH from its autoexec;
#                                stops it after SECS seconds. CONF: lines of
#                                configuration of its own ("[dos]" "xms=false"
#                                in one text). Status: 0, or 124 when the
#                                time ran out
#   freedos_missing              prints the FreeDOS files that FREEDOS_DIR
#                                lacks (FREEDOS_FILES), one line each;
#                                nothing when all are there
#   freedos_base_image IMG       a bootable 32 MiB FAT16 disk with the FreeDOS
#                                kernel and shell, a CONFIG.SYS and an
#                                AUTOEXEC.BAT that calls C:\TESTS.BAT and then
#                                powers the machine off
#   freedos_boot IMG SECS        boots IMG in QEMU (TCG, one floppy drive
#                                A:, empty unless FLOPPY names a diskette
#                                image, write-protected when FLOPPY_RO is
#                                set); status 0 when the machine powered
#                                itself off, 124 when the time ran out. With
#                                CTRL_C_AFTER set, QEMU's monitor presses
#                                Ctrl-C that many seconds after the machine
#                                first writes to COM1 (the SIGNAL.COM helper);
#                                with EJECT_AFTER, it takes the diskette out
#                                of A: then.
#                                With TB_LOG set, QEMU writes there each
#                                block of guest code it translates (-d
#                                in_asm), for bench/run-dos-benchmarks
#   img_put IMG HOSTDIR          copies HOSTDIR's contents into the disk's
#                                root, dates kept; img_get IMG DOSPATH HOSTDIR
#                                copies back; img_free IMG prints the free
#                                bytes that the file system counts

DOS_TESTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The FreeDOS kernel, shell and boot sector source live beside the
# repository, never in it (they are GPL binaries of another project): the
# folder FREEDOS_DIR names, else shared/dos/freedos beside the checkout.
FREEDOS_DIR=${FREEDOS_DIR:-$(realpath -m "$DOS_TESTS_DIR/../../../shared/dos/freedos")}
FREEDOS_FILES=(KERNEL.SYS COMMAND.COM boot.asm magic.mac)
MBR_BIN=${MBR_BIN:-/usr/lib/syslinux/mbr/mbr.bin}

dosbox_run() {
  local drive=$1 batch=$2 secs=$3 extra=${4:-} conf status
  conf=$(mktemp "${TMPDIR:-/tmp}/tavrel-dosbox-XXXXXX.conf")
  # As fast as the host allows; nothing shown, no sound, no mouse, and the
  # machine ends when the batch file has run.
  cat >"$conf" <<EOF
[sdl]
usescancodes=false
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
$extra
[autoexec]
mount c "$drive"
c:
call $batch
exit
EOF
  # A HOME of its own: DOSBox writes a default configuration there, and
  # none of the user's may change the machine.
  mkdir -p "$drive.home"
  HOME="$drive.home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 "$secs" dosbox -conf "$conf" -noconsole -exit \
    >"$drive.dosbox.log" 2>&1 </dev/null
  status=$?
  rm -f "$conf"
  return "$status"
}

freedos_missing() {
  local file
  for file in "${FREEDOS_FILES[@]}"; do
    [ -f "$FREEDOS_DIR/$file" ] || echo "$file"
  done
}

# mtools on the FAT16 partition that starts at sector 63.
img_tool() {
  local tool=$1 img=$2
  shift 2
  MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 "$tool" -i "$img@@32256" "$@"
}

img_put() {
  local img=$1 dir=$2 entry
  for entry in "$dir"/* ; do
    [ -e "$entry" ] || continue
    img_tool mcopy "$img" -s -m -o -Q "$entry" :: || return 1
  done
}

img_get() { img_tool mcopy "$1" -s -m -n -Q "::$2" "$3"; }

img_free() {
  # mdir's last line: "  N files   X bytes\n   Y bytes free".
  img_tool mdir "$1" -a :: | sed -nE 's/^ *([0-9 ]+) bytes free.*/\1/p' |
    tr -d ' '
}

# Little-endian bytes of a 32-bit number, as printf escapes.
le32() {
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) \
    $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}

freedos_base_image() {
  local img=$1 work
  work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-fdimg-XXXXXX")
  rm -f "$img"
  truncate -s 32M "$img"
  # Master boot record: the boot code of syslinux's mbr.bin, then one
  # active FAT16 partition (type 04) from sector 63 to the end of cylinder
  # 64, in the 16-head, 63-sector geometry that QEMU reports.
  dd if="$MBR_BIN" of="$img" bs=440 count=1 conv=notrunc status=none
  # shellcheck disable=SC2059
  printf "\\x80\\x01\\x01\\x00\\x04\\x0f\\x3f\\x40$(le32 63)$(le32 65457)" |
    dd of="$img" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$img" bs=1 seek=510 conv=notrunc status=none
  mkfs.fat -F 16 --offset 63 -h 63 -g 16/63 -M 0xF8 -n TAVREL \
    "$img" 32728 >/dev/null || { rm -rf "$work"; return 1; }
  # The FreeDOS boot sector, with the parameter block mkfs.fat wrote.
  nasm -dISFAT16 -i "$FREEDOS_DIR/" -o "$work/boot.bin" \
    "$FREEDOS_DIR/boot.asm" || { rm -rf "$work"; return 1; }
  dd if="$img" of="$work/bpb.bin" bs=1 skip=$((63 * 512 + 3)) count=59 \
    status=none
  dd if="$work/bpb.bin" of="$work/boot.bin" bs=1 seek=3 conv=notrunc \
    status=none
  dd if="$work/boot.bin" of="$img" bs=512 seek=63 count=1 conv=notrunc \
    status=none
  img_tool mcopy "$img" -m "$FREEDOS_DIR/KERNEL.SYS" ::KERNEL.SYS
  img_tool mattrib "$img" +s +h +r ::KERNEL.SYS
  img_tool mcopy "$img" "$FREEDOS_DIR/COMMAND.COM" ::COMMAND.COM
  # The shell without /F: a critical error it handles itself must show its
  # question, so that the control case can prove a prompt is seen.
  printf '%s\r\n' 'SWITCHES=/N /F' 'FILES=20' 'BUFFERS=20' 'LASTDRIVE=Z' \
    'SHELL=C:\COMMAND.COM C:\ /E:2048 /P' >"$work/CONFIG.SYS"
  printf '%s\r\n' '@ECHO OFF' 'CALL C:\TESTS.BAT' 'C:\POWEROFF.COM' \
    >"$work/AUTOEXEC.BAT"
  img_tool mcopy "$img" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
  rm -rf "$work"
}

freedos_boot() {
  local img=$1 secs=$2 status floppy=if=floppy,index=0 keys="" input=/dev/null
  local monitor=() log=()
  if [ -n "${TB_LOG:-}" ]; then
    # Unchained, every translation of a block is one "IN:" entry.
    log=(-d in_asm,nochain -D "$TB_LOG")
  fi
  if [ -n "${FLOPPY:-}" ]; then
    floppy+=",file=$FLOPPY,format=raw${FLOPPY_RO:+,readonly=on}"
  fi
  rm -f "$img.com1" "$img.keys"
  local after=${CTRL_C_AFTER:-${EJECT_AFTER:-}} command='sendkey ctrl-c'
  [ -z "${EJECT_AFTER:-}" ] || command='eject -f floppy0'
  if [ -n "$after" ]; then
    # The key presser, on the monitor's input: waits for the machine's
    # signal on COM1, then for the given time, gives its command once, and
    # keeps the monitor's input open until it is stopped.
    mkfifo "$img.keys"
    (
      for _ in $(seq 1 $((secs * 10))); do
        [ -s "$img.com1" ] && break
        sleep 0.1
      done
      sleep "$after"
      printf '%s\n' "$command"
      exec sleep "$secs"
    ) >"$img.keys" &
    keys=$!
    input=$img.keys
    monitor=(-monitor stdio)
  fi
  # QEMU's own status 1 is the power-off program's (isa-debug-exit with
  # value 0); anything else is a fault, 124 the time limit.
  timeout -k 5 "$secs" qemu-system-i386 -display none -nodefaults \
    -machine pc,accel=tcg -m 4 -rtc base=2001-02-03T04:05:06 \
    -drive "file=$img,if=ide,format=raw,index=0" -drive "$floppy" \
    -boot c -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    -chardev "file,id=com1,path=$img.com1" -serial chardev:com1 \
    "${monitor[@]}" "${log[@]}" -parallel none <"$input" >"$img.qemu.log" 2>&1
  status=$?
  if [ -n "$keys" ]; then
    kill "$keys" 2>/dev/null
    wait "$keys" 2>/dev/null
  fi
  case $status in
    1) return 0 ;;
    0) return 3 ;;
    *) return "$status" ;;
  esac
}
