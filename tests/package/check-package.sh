#!/usr/bin/env bash
# The Debian package as a user gets it.
# Usage: check-package.sh STEP BUILD_DIR VERSION APP_ID
#   build         CPack builds the package from the build tree; it is unpacked
#                 into BUILD_DIR/tests/package/root for the other steps
#   lintian       Debian's checker finds no error and no warning beyond those
#                 kept on purpose (below)
#   files         the files, their modes and owner; the menu entry and the
#                 AppStream metadata pass their validators; cmake --install
#                 under another prefix lays out the same files
#   run           the unpacked program, started offscreen with a fresh home,
#                 makes a new library in ~/.local/share/qinghe and ends cleanly
#   command-line  --help, --version and refused arguments, without a display
set -euo pipefail

step=$1
build=$(cd "$2" && pwd)
here=$build/tests/package
root=$here/root
version=$3
app_id=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb() {
  local found=("$here"/deb/qinghe_*.deb)
  [[ -f ${found[0]} ]] || fail "no package in $here/deb: did the build step run?"
  echo "${found[0]}"
}

# A fresh home for one start of the program, removed when the step ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case $step in
build)
  rm -rf "$here/deb" "$root"
  cpack --config "$build/CPackConfig.cmake" -B "$here/deb" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    fail "cpack did not build the package"
  }
  package=$(deb)
  dpkg-deb -x "$package" "$root"
  echo "built $(basename "$package"): $(stat -c %s "$package") bytes"
  ;;

lintian)
  # Kept: initial-upload-closes-no-bugs, since the package is built for
  # schools, not uploaded to Debian, so there is no ITP bug to close.
  status=0
  lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$(deb)" >"$scratch/lintian.log" 2>&1 ||
    status=$?
  grep -v '^running with root privileges' "$scratch/lintian.log" || true
  ((status == 0)) || fail "lintian reports errors or warnings (above)"
  ;;

files)
  package=$(deb)
  [[ $(dpkg-deb -f "$package" Section) == education ]] || fail "section is not education"
  [[ $(dpkg-deb -f "$package" Version) == "$version"-* ]] || fail "version is not the project's $version"
  depends=$(dpkg-deb -f "$package" Depends)
  for needed in libqt6widgets6 libc6 qt6-qpa-plugins fonts-arphic-uming; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
  done
  [[ $depends == *sqlcipher* ]] || fail "Depends lacks the database engine: $depends"

  # Every file and folder belongs to root; programs and folders are 0755,
  # everything else 0644.
  dpkg-deb -c "$package" | awk '
    $2 != "root/root" { print "owner " $2 ": " $6; bad = 1 }
    /^d/ && $1 != "drwxr-xr-x" { print "mode " $1 ": " $6; bad = 1 }
    /^-/ && $6 == "./usr/bin/qinghe" && $1 != "-rwxr-xr-x" { print "mode " $1 ": " $6; bad = 1 }
    /^-/ && $6 != "./usr/bin/qinghe" && $1 != "-rw-r--r--" { print "mode " $1 ": " $6; bad = 1 }
    END { exit bad }' || fail "owners or modes are wrong (above)"

  expected=(
    usr/bin/qinghe
    "usr/share/qinghe/青禾文库.ini"
    usr/share/qinghe/translations/qtbase_zh_CN.qm
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/man/man1/qinghe.1.gz
    usr/share/doc/qinghe/copyright
    usr/share/doc/qinghe/changelog.Debian.gz
  )
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [[ -f $png ]] && [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] ||
      fail "icon at $size px: $(file -b "$png" 2>&1)"
  done
  for f in "${expected[@]}"; do
    [[ -f $root/$f ]] || fail "missing from the package: $f"
  done
  actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  listed=$(printf '%s\n' "${expected[@]}" | sort)
  [[ $actual == "$listed" ]] || fail "the package holds other files than expected:
$(diff <(echo "$listed") <(echo "$actual") || true)"

  # The validators, as Debian's tools and software centres run them.
  out=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) ||
    fail "desktop-file-validate: $out"
  if grep -E 'error:|warning:' <<<"$out"; then fail "desktop-file-validate complains (above)"; fi
  if [[ -n $out ]]; then echo "$out"; fi
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate failed"
  desktop=$root/usr/share/applications/$app_id.desktop
  grep -qx 'Name=青禾文库' "$desktop" || fail "the menu entry is not named 青禾文库"
  grep -qx "Icon=$app_id" "$desktop" || fail "the menu entry does not name the icon $app_id"
  for word in 图书 借阅 library; do
    grep -E '^Keywords(\[zh_CN\])?=' "$desktop" | grep -q "$word" || fail "no keyword finds '$word'"
  done
  man --warnings -l "$root/usr/share/man/man1/qinghe.1.gz" >/dev/null 2>"$scratch/man.log" || true
  [[ ! -s $scratch/man.log ]] || fail "the manual page has faults: $(cat "$scratch/man.log")"

  # The same install rules under any prefix.
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort)
  packaged=$(cd "$root/usr" && find . -type f | sed 's|^\./||' | sort)
  [[ $installed == "$packaged" ]] || fail "cmake --install lays out other files than the package:
$(diff <(echo "$packaged") <(echo "$installed") || true)"
  ;;

run)
  exe=$root/usr/bin/qinghe
  [[ -x $exe ]] || fail "$exe is missing: did the build step run?"
  before=$(cd "$root" && find . | sort)
  mkdir -m 700 "$scratch/home" "$scratch/runtime"
  # One start of the unpacked program: it shows its window and ends by itself.
  start() {
    timeout 60 env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 \
      QINGHE_REPORT_START=quit "$@" >"$scratch/out" 2>"$scratch/err"
  }
  # A line of standard error besides the start-up time is a fault to look at.
  clean() {
    if grep -v '^window shown after ' "$scratch/err"; then fail "the program wrote to standard error (above)"; fi
  }

  # First start: a new library in ~/.local/share/qinghe (XDG_DATA_HOME unset),
  # with the settings from the installed template, owner-only.
  start QT_QPA_PLATFORM=offscreen "$exe" || fail "first start ended with status $?: $(cat "$scratch/err")"
  clean
  data=$scratch/home/.local/share/qinghe
  [[ -s $data/青禾文库.db ]] || fail "no database in $data: $(ls -la "$data" 2>&1)"
  [[ $(stat -c %a "$data/青禾文库.ini") == 600 ]] || fail "the settings are not owner-only"
  cmp -s "$data/青禾文库.ini" "$root/usr/share/qinghe/青禾文库.ini" || fail "the settings are not the installed template"
  # Second start: the same library opens again. Qt's own options reach the
  # window system (here, -platform instead of QT_QPA_PLATFORM).
  start "$exe" -platform offscreen || fail "second start ended with status $?: $(cat "$scratch/err")"
  clean
  # XDG_DATA_HOME moves the user's data folder; --data-dir wins over
  # QINGHE_DATA_DIR.
  start QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$scratch/home/xdg" "$exe" || fail "start with XDG_DATA_HOME failed"
  [[ -s $scratch/home/xdg/qinghe/青禾文库.db ]] || fail "XDG_DATA_HOME was not followed"
  start QT_QPA_PLATFORM=offscreen QINGHE_DATA_DIR="$scratch/env" "$exe" --data-dir "$scratch/option" ||
    fail "start with --data-dir failed"
  [[ -s $scratch/option/青禾文库.db && ! -e $scratch/env ]] || fail "--data-dir did not win over QINGHE_DATA_DIR"
  # Nothing was written beside the installed program.
  [[ $(cd "$root" && find . | sort) == "$before" ]] || fail "the program wrote into its installed folders"
  ;;

command-line)
  exe=$root/usr/bin/qinghe
  [[ -x $exe ]] || fail "$exe is missing: did the build step run?"
  # No display of any kind: a GUI application would abort here.
  run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" "$@" >"$scratch/out" 2>"$scratch/err"; }
  run --version || fail "--version ended with status $?: $(cat "$scratch/err")"
  [[ $(cat "$scratch/out") == "qinghe $version" ]] || fail "--version printed: $(cat "$scratch/out")"
  [[ ! -s $scratch/err ]] || fail "--version wrote to standard error: $(cat "$scratch/err")"
  run --help || fail "--help ended with status $?: $(cat "$scratch/err")"
  for word in --help --version --data-dir QINGHE_DATA_DIR; do
    grep -q -- "$word" "$scratch/out" || fail "--help does not name $word"
  done
  for refused in --bogus -x book.xls --data-dir --version=2; do
    status=0
    run $refused || status=$?
    [[ $status == 2 ]] || fail "'$refused' ended with status $status, not 2"
    [[ ! -s $scratch/out ]] || fail "'$refused' wrote to standard output"
    grep -q '用法：qinghe' "$scratch/err" || fail "'$refused' did not print the usage on standard error"
  done
  ;;

*)
  fail "unknown step $step"
  ;;
esac
echo "$step: passed"
