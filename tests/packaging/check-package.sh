#!/usr/bin/env bash
# Makes the build's release packages and checks them as a distribution, a mirror and a user would
# take them: every Debian package passes lintian, installs into a scratch root with its copyright,
# changelog, man page and a stripped tool that runs; every Windows zip holds the executable, the
# README and the license; SHA256SUMS covers every package and archive and matches them; every
# archive's members are in byte order of their names and owned by root. With --release (the Linux
# release builds), the tool is linked statically, and an RPM package that rpmlint accepts and a
# tarball for any Linux carry the same tool as the Debian packages, which is the build's tool
# stripped. With --rebuild, the tool is built and packed a second time, in another folder and with
# the clock years ahead, and every package must come out byte for byte the same.
#
# Usage: check-package.sh [--release <tool> <strip>] [--rebuild <initial cache> <tool>]
#                         [--baseline '<emulator command>'] <build dir> posix|windows
#                         [emulator command...]
# The emulator command, when given, runs the packaged tool (QEMU for another processor, Wine);
# without one a Windows package is checked but its executable is not run. --rebuild takes the
# build's settings as a CMake initial-cache script and the path of the tool's executable in the
# build; --baseline names a second emulator command (the oldest processor of the build's
# instruction set) under which the packaged tool runs once more. --release takes the path of the
# build's tool and the build's strip program.
set -euo pipefail
rebuild_cache="" tool_in_build="" baseline=() release_tool="" release_strip=""
while [[ ${1:-} == --* ]]; do
  case $1 in
    --release) release_tool=$2 release_strip=$3; shift 3 ;;
    --rebuild) rebuild_cache=$2 tool_in_build=$3; shift 3 ;;
    --baseline) read -ra baseline <<<"$2"; shift 2 ;;
    *) echo "check-package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$1" && pwd)
kind=$2
shift 2
emulator=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
packages=$build/packages
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A demo BBS directory: 16 bytes of MYSTIC.DAT with the caller count 731 at byte offsets 9..12;
# after `dunrovik 250` only those four bytes differ.
demo_bytes='DEMO\x1a\x00\x01\x02\x03\xdb\x02\x00\x00\x04\x05\x06'
updated_bytes='DEMO\x1a\x00\x01\x02\x03\xfa\x00\x00\x00\x04\x05\x06'

# run_on_demo <tool> <name> [emulator command...]: runs the tool once as `<tool> 250` in a new
# demo directory, with input and output away from any terminal, and checks the exit code and the
# file's bytes. The emulator is the build's unless another is given.
run_on_demo() {
  local tool=$1 name=$2
  shift 2
  local runner=("${emulator[@]}")
  (($# == 0)) || runner=("$@")
  local demo=$scratch/demo-$name
  mkdir -p "$demo"
  printf "$demo_bytes" >"$demo/MYSTIC.DAT"
  printf "$updated_bytes" >"$scratch/expected.dat"
  local status=0
  (cd "$demo" && timeout 120 "${runner[@]}" "$tool" 250 </dev/null >"$scratch/run.out" 2>&1) ||
    status=$?
  ((status == 0)) || fail "$name: the packaged tool ended with $status: $(cat "$scratch/run.out")"
  cmp -s "$demo/MYSTIC.DAT" "$scratch/expected.dat" ||
    fail "$name: MYSTIC.DAT after 'dunrovik 250': $(od -An -tx1 "$demo/MYSTIC.DAT")"
}

# The license text of LICENSE (after its title and copyright line) and its copyright holder line.
license_terms() { tail -n +5 "$source_dir/LICENSE"; }
license_holder() { sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE"; }

# check_copyright <file>: a machine-readable Debian copyright file whose license paragraph holds
# the terms of LICENSE word for word (continuation lines indented by one blank, "." for blank).
check_copyright() {
  local copyright=$1
  [[ -f $copyright ]] || fail "no copyright file at ${copyright#"$scratch"/}"
  head -n 1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx "Copyright: $(license_holder)" "$copyright" ||
    fail "the copyright file does not name the holder of LICENSE: $(license_holder)"
  awk 'previous == "" && /^License: Expat$/ { inside = 1; previous = $0; next }
       inside && /^[^ ]/ { inside = 0 }
       inside { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
       { previous = $0 }' "$copyright" >"$scratch/copyright-terms"
  license_terms | cmp -s - "$scratch/copyright-terms" ||
    fail "the license paragraph of the copyright file differs from LICENSE"
}

# check_lintian <deb>: no error and no warning; the overrides used are shown with their reason.
# (Lintian's own exit code counts overridden tags once they are shown, so the tags are read.)
check_lintian() {
  local deb=$1 report
  report=$(lintian --fail-on none --display-info --show-overrides "$deb" 2>&1) ||
    fail "lintian could not check $(basename "$deb"): $report"
  report=$(grep -v '^running with root privileges' <<<"$report" || true)
  [[ -z $report ]] || echo "$report"
  ! grep -q '^[EW]: ' <<<"$report" || fail "lintian reports errors or warnings"
}

# check_elf_stripped <file>: no symbol table and no debug sections.
check_elf_stripped() {
  local sections
  sections=$(readelf -S --wide "$1") || fail "$1 is not an ELF file"
  ! grep -Eq '\.symtab|\.debug_' <<<"$sections" || fail "the packaged tool is not stripped"
}

# check_man_page <page>: man reads it without a warning and it holds the sections a user needs.
check_man_page() {
  local page=$1 warnings
  [[ -f $page ]] || fail "no compressed man page at ${page#"$scratch"/}"
  gzip -t "$page" || fail "the man page is not a valid gzip file"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man warns about the man page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$scratch/man.txt" 2>/dev/null
  for section in SYNOPSIS OPTIONS "EXIT STATUS" EXAMPLES FILES "SEE ALSO" /P --show; do
    grep -q -- "$section" "$scratch/man.txt" || fail "the man page lacks $section"
  done
}

# check_changelog <changelog.gz> <version>: a valid Debian changelog whose newest entry is for
# the package's version.
check_changelog() {
  local changelog=$1 version=$2
  [[ -f $changelog ]] || fail "no changelog at ${changelog#"$scratch"/}"
  gzip -dc "$changelog" >"$scratch/changelog" || fail "the changelog is not a valid gzip file"
  local newest
  newest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version) ||
    fail "the changelog is not a Debian changelog"
  [[ $newest == "$version" ]] || fail "the changelog's newest entry is $newest, not $version"
}

# check_deb_members <deb>: the file system archive lists its members in byte order of their names,
# every one owned by root.
check_deb_members() {
  local deb=$1 listing
  listing=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --numeric-owner) ||
    fail "$(basename "$deb"): the file system archive cannot be read"
  ! awk '$2 != "0/0"' <<<"$listing" | grep -q . || fail "$(basename "$deb") has members not owned by root"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | LC_ALL=C sort -c ||
    fail "$(basename "$deb"): the members are not in the order of their names"
}

check_deb() {
  local deb=$1 name version root
  name=$(basename "$deb" .deb)
  echo "== $name"
  check_lintian "$deb"
  check_deb_members "$deb"
  version=$(dpkg-deb -f "$deb" Version)
  [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "$name has no maintainer"
  root=$scratch/root-$name
  dpkg -x "$deb" "$root"
  local tool=$root/usr/bin/dunrovik doc=$root/usr/share/doc/dunrovik
  [[ -f $tool && -x $tool ]] || fail "$name lacks an executable usr/bin/dunrovik"
  check_elf_stripped "$tool"
  check_copyright "$doc/copyright"
  check_changelog "$doc/changelog.gz" "$version"
  check_man_page "$root/usr/share/man/man1/dunrovik.1.gz"
  # A static tool needs the override of lintian's static-link tag; a dynamic one must not have it.
  local override=$root/usr/share/lintian/overrides/dunrovik
  if readelf -l "$tool" | grep -q 'INTERP'; then
    [[ ! -e $override ]] || fail "$name overrides the static-link tag of a dynamically linked tool"
  else
    grep -q '^dunrovik: statically-linked-binary' "$override" ||
      fail "$name lacks the lintian override of the static-link tag"
  fi
  run_on_demo "$tool" "$name"
}

# check_static <tool>: a static executable: no program interpreter, no library needed.
check_static() {
  local tool=$1 headers needed
  headers=$(readelf -l --wide "$tool") || fail "$tool is not an ELF file"
  ! grep -q '^ *INTERP ' <<<"$headers" ||
    fail "the packaged tool is linked dynamically: $(grep -o 'interpreter: [^]]*' <<<"$headers")"
  needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  [[ -z $needed ]] || fail "the packaged tool needs libraries:" $needed
}

# release_architectures <tool>: the names of the tool's processor as the packages spell it, read
# from its ELF header: "<Debian architectures>|<RPM architecture>|<tarball architecture>". The
# 32-bit Arm tool must be ARMv5TE code, which every later 32-bit Arm processor runs: it serves
# Debian's armel and armhf, RPM's armv6hl (installed on armv7hl systems too) and is the armv5te
# tarball.
release_architectures() {
  local tool=$1 machine
  machine=$(readelf -h "$tool" | sed -n 's/^ *Machine: *//p')
  case $machine in
    "Advanced Micro Devices X86-64") echo "amd64|x86_64|x86_64" ;;
    "Intel 80386") echo "i386|i686|i686" ;;
    AArch64) echo "arm64|aarch64|aarch64" ;;
    RISC-V) echo "riscv64|riscv64|riscv64" ;;
    ARM)
      local arch
      arch=$(readelf -A "$tool" | sed -n 's/^ *Tag_CPU_arch: //p')
      [[ $arch == v5TE ]] || fail "the 32-bit Arm tool is not built for ARMv5TE: $arch"
      echo "armel armhf|armv6hl|armv5te" ;;
    *) fail "no release architecture known for the processor $machine" ;;
  esac
}

# The files of the RPM package with their modes, owners and flags (d: documentation, l: license):
# those of the Debian package in the places RPM-based distributions keep them, and the package's
# own folders only.
expected_rpm_files='/usr/bin/dunrovik|-rwxr-xr-x|root:root|
/usr/share/doc/dunrovik|drwxr-xr-x|root:root|
/usr/share/doc/dunrovik/changelog|-rw-r--r--|root:root|d
/usr/share/licenses/dunrovik|drwxr-xr-x|root:root|
/usr/share/licenses/dunrovik/LICENSE|-rw-r--r--|root:root|l
/usr/share/man/man1/dunrovik.1.gz|-rw-r--r--|root:root|d'

# check_rpm <rpm> <architecture> <version> <deb root>: the package's header (name, version,
# architecture, license, a fixed build host, a changelog entry for the version, no requirement
# but rpm's own), its files, and their contents against the Debian package unpacked at <deb root>.
check_rpm() {
  local rpm=$1 architecture=$2 version=$3 deb_root=$4 name root header changelog files
  name=$(basename "$rpm" .rpm)
  echo "== $name"
  header=$(rpm -qp --qf '%{NAME} %{VERSION}-%{RELEASE} %{ARCH} %{LICENSE} %{BUILDHOST}' "$rpm") ||
    fail "rpm cannot read $name"
  [[ $header == "dunrovik $version-1 $architecture MIT reproducible" ]] ||
    fail "$name: name, version, architecture, license or build host: $header"
  changelog=$(rpm -qp --changelog "$rpm")
  [[ ${changelog%%$'\n'*} == *"> - $version-1" ]] ||
    fail "$name: the changelog's newest entry is not for $version-1: ${changelog%%$'\n'*}"
  ! rpm -qp --requires "$rpm" | grep -v '^rpmlib(' ||
    fail "$name requires more than rpm's own features"
  local format='[%{FILENAMES}|%{FILEMODES:perms}|%{FILEUSERNAME}:%{FILEGROUPNAME}|'
  format+='%{FILEFLAGS:fflags}\n]'
  files=$(rpm -qp --qf "$format" "$rpm")
  [[ $files == "$expected_rpm_files" ]] || fail "$name: the files differ: $files"
  root=$scratch/root-$name
  mkdir -p "$root"
  (cd "$root" && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "$name cannot be unpacked"
  cmp -s "$root/usr/bin/dunrovik" "$deb_root/usr/bin/dunrovik" ||
    fail "$name carries another tool than the Debian package"
  cmp -s "$root/usr/share/man/man1/dunrovik.1.gz" "$deb_root/usr/share/man/man1/dunrovik.1.gz" ||
    fail "$name carries another man page than the Debian package"
  cmp -s "$root/usr/share/licenses/dunrovik/LICENSE" "$source_dir/LICENSE" ||
    fail "the license file of $name is not LICENSE"
  gzip -dc "$deb_root/usr/share/doc/dunrovik/changelog.gz" |
    cmp -s - "$root/usr/share/doc/dunrovik/changelog" ||
    fail "$name carries another changelog than the Debian package"
}

# check_rpmlint <rpm...>: no error and no warning but those filtered with their reason
# (packaging/rpm/dunrovik.rpmlintrc); one run over all packages, as rpmlint is slow to start.
check_rpmlint() {
  local report
  report=$(rpmlint -r "$source_dir/packaging/rpm/dunrovik.rpmlintrc" "$@" 2>&1) ||
    fail "rpmlint reports errors: $report"
  ! grep -E ': [EW]: ' <<<"$report" || fail "rpmlint reports warnings"
  grep -q ' 0 errors, 0 warnings' <<<"$report" || fail "rpmlint did not check the packages: $report"
}

# check_tarball <tarball> <deb root>: one folder named as the archive, holding the tool, the man
# page, LICENSE and a README, sorted, owned by root and with the usual modes, in a gzip stream
# without a file name or time; the tool and man page those of the Debian package; the tool runs.
check_tarball() {
  local tarball=$1 deb_root=$2 name listing header top
  name=$(basename "$tarball" .tar.gz)
  echo "== $name"
  header=$(od -An -tx1 -N8 "$tarball" | tr -d ' \n')
  [[ $header == 1f8b080000000000 ]] ||
    fail "$name.tar.gz: the gzip header holds a name or a time: $header"
  listing=$(tar -tzv --numeric-owner -f "$tarball") || fail "$name.tar.gz cannot be read"
  ! awk '$2 != "0/0"' <<<"$listing" | grep -q . || fail "$name.tar.gz has members not owned by root"
  tar -tzf "$tarball" | LC_ALL=C sort -c ||
    fail "$name.tar.gz: the members are not in the order of their names"
  [[ $(awk '{ print $1, $NF }' <<<"$listing") == "drwxr-xr-x $name/
-rw-r--r-- $name/LICENSE
-rw-r--r-- $name/README
-rwxr-xr-x $name/dunrovik
-rw-r--r-- $name/dunrovik.1" ]] || fail "$name.tar.gz holds other members or modes: $listing"
  mkdir -p "$scratch/$name"
  tar -xzf "$tarball" -C "$scratch/$name"
  top=$scratch/$name/$name
  [[ -x $top/dunrovik ]] || fail "$name.tar.gz: the tool is not executable"
  cmp -s "$top/dunrovik" "$deb_root/usr/bin/dunrovik" ||
    fail "$name.tar.gz carries another tool than the Debian package"
  gzip -dc "$deb_root/usr/share/man/man1/dunrovik.1.gz" | cmp -s - "$top/dunrovik.1" ||
    fail "$name.tar.gz carries another man page than the Debian package"
  cmp -s "$top/LICENSE" "$source_dir/LICENSE" || fail "LICENSE in $name.tar.gz is not LICENSE"
  grep -q 'install -Dm755 dunrovik /usr/local/bin/dunrovik' "$top/README" &&
    grep -q 'man1/dunrovik.1' "$top/README" ||
    fail "README in $name.tar.gz does not say how to install the tool and its man page"
  local status=0
  timeout 120 "${emulator[@]}" "$top/dunrovik" --version </dev/null >"$scratch/version.out" 2>&1 ||
    status=$?
  ((status == 0)) && grep -q '^Dunrovik v' "$scratch/version.out" ||
    fail "$name.tar.gz: 'dunrovik --version' ended with $status: $(cat "$scratch/version.out")"
}

# check_release <deb...>: the tool of the Debian packages (all carry the same) is the build's tool
# stripped as the packages strip it, and linked statically; beside the Debian packages for its
# processor lie one RPM package and one tarball, named as the README tells users, which carry it
# too.
check_release() {
  local deb_root=$scratch/root-$(basename "$1" .deb) version debs rpm_arch tar_arch expected found
  version=$(dpkg-deb -f "$1" Version)
  "$release_strip" --strip-all --remove-section=.comment --remove-section=.note \
    -o "$scratch/stripped-tool" "$release_tool" || fail "the build's tool cannot be stripped"
  cmp -s "$scratch/stripped-tool" "$deb_root/usr/bin/dunrovik" ||
    fail "the packaged tool is not the build's tool stripped"
  check_static "$deb_root/usr/bin/dunrovik"
  IFS='|' read -r debs rpm_arch tar_arch <<<"$(release_architectures "$deb_root/usr/bin/dunrovik")"
  expected=$(for deb in $debs; do echo "dunrovik_${version}_$deb.deb"; done
             echo "dunrovik-$version-1.$rpm_arch.rpm"
             echo "dunrovik-$version-linux-$tar_arch.tar.gz")
  found=$(find "$packages" -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
  [[ $found == "$(LC_ALL=C sort <<<"$expected")" ]] ||
    fail "the packages are not those of a release for $debs: $found"
  check_rpm "$packages/dunrovik-$version-1.$rpm_arch.rpm" "$rpm_arch" "$version" "$deb_root"
  check_rpmlint "$packages"/*.rpm
  check_tarball "$packages/dunrovik-$version-linux-$tar_arch.tar.gz" "$deb_root"
}

# check_pe_stripped <file>: the COFF header of a PE file points at no symbol table.
check_pe_stripped() {
  python3 - "$1" <<'EOF' || fail "the packaged executable is not stripped"
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
symbol_table, symbols = struct.unpack_from("<II", data, pe + 4 + 8)
sys.exit(0 if symbol_table == 0 and symbols == 0 else 1)
EOF
}

# check_pe_size <file>: the tool is at most 64 KiB. It is small when it carries only its own code
# and the C start-up; far more means the C++ runtime (its allocator, exceptions and thread support)
# came in, and with it functions that older Windows versions lack.
check_pe_size() {
  local size
  size=$(stat -c %s "$1")
  ((size <= 65536)) || fail "the packaged $(basename "$1") has $size bytes, more than 64 KiB"
}

# check_crlf <file>...: text files for Windows end every line with CR LF: Notepad before Windows 10
# shows a file with bare LF line ends as one long line.
check_crlf() {
  local file bare
  for file in "$@"; do
    bare=$(grep -c $'[^\r]$\|^$' "$file" || true)
    [[ $bare -eq 0 ]] || fail "$(basename "$file") in $(basename "$zip") has $bare line(s) ending in a bare LF"
  done
}

# check_zip_members <zip>: members in byte order of their names, each owned by root where the
# archive records an owner.
check_zip_members() {
  python3 - "$1" <<'EOF' || fail "$(basename "$1"): members out of order or not owned by root"
import struct, sys, zipfile
members = zipfile.ZipFile(sys.argv[1]).infolist()
names = [member.filename.encode() for member in members]
assert names == sorted(names), names
for member in members:
    at = 0
    while at + 4 <= len(member.extra):
        tag, size = struct.unpack_from("<HH", member.extra, at)
        if tag == 0x7875:
            block = member.extra[at + 4:at + 4 + size]
            uid_size = block[1]
            owner = int.from_bytes(block[2:2 + uid_size], "little")
            group = int.from_bytes(block[3 + uid_size:3 + uid_size + block[2 + uid_size]], "little")
            assert (owner, group) == (0, 0), (member.filename, owner, group)
        at += 4 + size
EOF
}

check_zip() {
  local zip=$1 name unpacked
  name=$(basename "$zip" .zip)
  echo "== $name"
  unpacked=$scratch/$name
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$zip" "$unpacked"
  local top=$unpacked/$name
  [[ -d $top ]] || fail "$name.zip does not hold the folder $name"
  for file in dunrovik.exe README.txt LICENSE.txt; do
    [[ -f $top/$file ]] || fail "$name.zip lacks $file"
  done
  check_crlf "$top/README.txt" "$top/LICENSE.txt"
  cmp -s <(tr -d '\r' <"$top/LICENSE.txt") "$source_dir/LICENSE" ||
    fail "LICENSE.txt in $name.zip is not LICENSE"
  grep -q 'Exit codes' "$top/README.txt" || fail "README.txt lacks the exit codes"
  check_pe_stripped "$top/dunrovik.exe"
  check_pe_size "$top/dunrovik.exe"
  check_zip_members "$zip"
  # The tests archive: the console test driver beside the tool, and the text says how to run it.
  if [[ $name == *-tests ]]; then
    [[ -f $top/dunrovik-console-test.exe ]] || fail "$name.zip lacks dunrovik-console-test.exe"
    check_pe_stripped "$top/dunrovik-console-test.exe"
    grep -q 'dunrovik-console-test > report.txt' "$top/README.txt" ||
      fail "README.txt in $name.zip does not say how to run the driver"
  fi
  if ((${#emulator[@]} > 0)); then
    run_on_demo "$top/dunrovik.exe" "$name"
  fi
}

# check_sums: SHA256SUMS lists every package and archive of the folder, and each matches.
check_sums() {
  local sums=$packages/SHA256SUMS
  [[ -f $sums ]] || fail "no SHA256SUMS beside the packages"
  for package in "$@"; do
    grep -q "^[0-9a-f]\{64\}  $(basename "$package")\$" "$sums" ||
      fail "SHA256SUMS does not cover $(basename "$package")"
  done
  (cd "$packages" && sha256sum --check --strict --quiet SHA256SUMS) ||
    fail "a package does not match its line in SHA256SUMS"
}

# check_rebuild: configures a second build of the same sources in a scratch folder with this
# build's settings (its test suite left out), builds the tool and packs it with the clock 1000
# days ahead, and compares the executable, each package and SHA256SUMS with this build's byte for
# byte. Whatever depends on the folder, the time or the order of a directory listing shows here.
check_rebuild() {
  local again=$scratch/second-build clock
  command -v faketime >/dev/null || fail "faketime is not installed: the rebuild cannot run"
  clock=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f +1000d)
  [[ $("${clock[@]}" date +%Y) != $(date +%Y) ]] || fail "faketime does not move the clock"
  # A Windows build with the tests also packs the console test driver: the second build makes it too.
  local targets=(dunrovik) settings=()
  if [[ -f $build/dunrovik-console-test.exe ]]; then
    targets+=(console_test_driver) settings+=(-DDUNROVIK_TESTS=ON)
  fi
  {
    "${clock[@]}" cmake -S "$source_dir" -B "$again" -C "$rebuild_cache" "${settings[@]}" &&
      "${clock[@]}" cmake --build "$again" --target "${targets[@]}" -j 2 &&
      (cd "$again" && "${clock[@]}" cpack)
  } >"$scratch/rebuild.log" 2>&1 || fail "the second build failed: $(tail -n 30 "$scratch/rebuild.log")"
  cmp "$tool_in_build" "$again/${tool_in_build#"$build"/}" ||
    fail "the second build's executable differs"
  # (CPack's staging folder beside the packages is no package.)
  [[ $(ls "$again/packages") == $(ls "$packages") ]] ||
    fail "the second build made other packages: $(ls "$again/packages")"
  local package
  for package in "$packages"/*; do
    [[ -f $package ]] || continue
    cmp "$package" "$again/packages/${package##*/}" ||
      fail "${package##*/} of the second build differs"
  done
  echo "second build, 1000 days later in another folder: the same bytes"
}

rm -rf "$packages"
(cd "$build" && cpack >"$scratch/cpack.log" 2>&1) || fail "cpack failed: $(cat "$scratch/cpack.log")"

shopt -s nullglob
if [[ $kind == posix ]]; then
  made=("$packages"/*.deb)
  ((${#made[@]} > 0)) || fail "cpack made no Debian package"
  for deb in "${made[@]}"; do check_deb "$deb"; done
  # Packages of one build for several architectures carry one and the same tool.
  first_tool=$scratch/root-$(basename "${made[0]}" .deb)/usr/bin/dunrovik
  for deb in "${made[@]:1}"; do
    cmp -s "$first_tool" "$scratch/root-$(basename "$deb" .deb)/usr/bin/dunrovik" ||
      fail "$(basename "$deb") carries another tool than $(basename "${made[0]}")"
  done
  if ((${#baseline[@]} > 0)); then
    run_on_demo "$first_tool" baseline "${baseline[@]}"
    echo "the packaged tool runs as: ${baseline[*]}"
  fi
  if [[ -n $release_tool ]]; then
    check_release "${made[@]}"
    made+=("$packages"/*.rpm "$packages"/*.tar.gz)
  fi
else
  made=("$packages"/*.zip)
  ((${#made[@]} > 0)) || fail "cpack made no zip archive"
  if [[ -f $build/dunrovik-console-test.exe ]]; then
    compgen -G "$packages/*-tests.zip" >/dev/null || fail "cpack made no tests archive"
  fi
  for zip in "${made[@]}"; do check_zip "$zip"; done
  # The tests archive's tool is the released one.
  for zip in "$packages"/*-tests.zip; do
    release=$(basename "$zip" -tests.zip)
    cmp -s "$scratch/$release-tests/$release-tests/dunrovik.exe" "$scratch/$release/$release/dunrovik.exe" ||
      fail "dunrovik.exe in $release-tests.zip is not the one in $release.zip"
  done
fi
check_sums "${made[@]}"
[[ -z $rebuild_cache ]] || check_rebuild
echo "packages ok: $(cd "$packages" && echo "${made[@]##*/}")"
