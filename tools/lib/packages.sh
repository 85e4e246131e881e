# The Debian packages each part of the work needs, in one place: read by
# tools/install-deps, which installs them, and by tools/run-tests, which says
# which suite lacks what. Sourced, not run.
#
# Each set is an array of package names; a set may need packages of another
# (every suite needs the build's), which the sets below do not repeat.

# The build (the build set of tools/install-deps): the README's example
# (the ci preset with its tests), Install (the release preset), the tarball
# and the Debian package (dpkg-buildpackage: debhelper, and build-essential,
# which it takes as given). lld links the static program with what a run
# touches laid out together (without it the build uses the system linker).
PACKAGES_BUILD=(build-essential cmake ninja-build lld libgtest-dev
  libgmock-dev debhelper)

# The Windows program and its zip: the MinGW-w64 cross compiler, the
# GoogleTest sources to cross-build its tests, zip.
PACKAGES_WINDOWS=(g++-mingw-w64-x86-64-posix googletest zip)

# The DOS program and its zip: g++'s 32-bit multilib (its -m16 mode and
# headers), nasm for the DOS child programs of the tests, zip.
PACKAGES_DOS=(g++-multilib nasm zip)

# What each suite of tools/run-tests needs beyond the build, by the key
# its skip line goes under; the Windows and DOS suites need their
# program's set too. git lists the checkout's files for the layout check
# and the source package. Wine (64-bit only) runs the Windows program; DOSBox
# and FreeDOS booted in QEMU run the DOS one, from disks made with
# dosfstools, mtools and syslinux's master boot record; unzip reads the
# zips back; debootstrap makes the minimal Debian that tools/install-deps
# is tried on.
declare -gA SUITE_PACKAGES=(
  [complexity]="clang-tidy python3"
  [format]="clang-format git"
  [windows]="${PACKAGES_WINDOWS[*]} wine wine64 unzip"
  [dos]="${PACKAGES_DOS[*]} dosbox qemu-system-x86 mtools dosfstools syslinux-common unzip"
  [fuzz]="clang libclang-rt-14-dev"
  [package]="groff-base mandoc lintian git"
  [setup]="debootstrap git"
  [scale]="qemu-system-x86 nfs-ganesha nfs-ganesha-vfs rpcbind samba samba-common-bin kmod cpio xz-utils"
)
# The suites' names as tools/run-tests shows them, in its order.
SUITES=(complexity format windows dos fuzz package setup scale)
declare -gA SUITE_NAMES=(
  [complexity]="the bounds of the core's functions (tools/check-complexity)"
  [format]="the source layout (tools/check-format)"
  [windows]="the Windows tests (tools/test-windows)"
  [dos]="the DOS tests (tools/test-dos)"
  [fuzz]="the fuzz targets (tools/test-fuzz)"
  [package]="the package check (tools/test-package)"
  [setup]="the set-up test (tools/test-setup)"
  [scale]="the multi-machine test (tools/test-scale)"
)

# The packages of the multi-machine test whose services must not run: the
# test serves NFS (nfs-ganesha) and SMB (Samba's smbd) from this host's
# loopback with its own processes and configurations.
PACKAGES_OWN_SERVICES=(nfs-ganesha nfs-ganesha-vfs rpcbind samba
  samba-common-bin)

# The developers' tools beside the suites: tools/make-startup-order (valgrind
# and gdb), the benchmarks (strace, GNU time).
PACKAGES_TOOLS=(valgrind gdb python3 strace time)

# Those of the named packages that are not installed, one per line.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'ok installed' || echo "$package"
  done
}
