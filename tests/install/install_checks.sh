#!/usr/bin/env bash
# Checks of what a sysop installs and first runs: a DESTDIR install, the
# manual page, the Debian package, and the example board that scripts/example
# dates relative to today.
#
#   install_checks.sh destdir|manpage|package|lintian|example|options BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

check="$1"
build="$2"
source="$3"
version="$4"
page="$build/zorvikan.1"
version_line="zorvikan $version - message traffic statistics for VBBS/VFIDO boards"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files an install puts below the prefix /usr, one a line, sorted.
expected_files() {
  {
    echo usr/bin/zorvikan
    echo usr/share/man/man1/zorvikan.1.gz
    echo usr/share/doc/zorvikan/README.md
    echo usr/share/doc/zorvikan/changelog.gz
    echo usr/share/doc/zorvikan/copyright
    echo usr/share/doc/zorvikan/docs/dashboard.png
    (cd "$source" && find examples/board examples/cron examples/systemd -type f) |
      sed 's|^|usr/share/doc/zorvikan/|'
  } | sort
}

same_lists() {
  local what="$1" expected="$2" actual="$3"
  if [[ "$expected" != "$actual" ]]; then
    echo "$what differs from the expected list (< expected, > actual):" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "$what"
  fi
}

# --version of an installed binary, run in an empty directory, must print the
# version line and leave the directory empty.
check_version_runs() {
  local binary="$1" cwd="$scratch/cwd"
  mkdir -p "$cwd"
  local out
  out="$(cd "$cwd" && "$binary" --version)" || fail "$binary --version failed"
  [[ "$out" == "$version_line" ]] || fail "$binary --version printed '$out'"
  [[ -z "$(ls -A "$cwd")" ]] || fail "--version left files behind: $(ls -A "$cwd")"
}

check_destdir() {
  local root="$scratch/root"
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; fail "cmake --install"; }
  same_lists "installed files" "$(expected_files)" \
    "$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)"
  [[ -x "$root/usr/bin/zorvikan" ]] || fail "usr/bin/zorvikan is not executable"
  gzip -dc "$root/usr/share/man/man1/zorvikan.1.gz" | cmp -s - "$page" ||
    fail "the installed page is not the configured $page"
  gzip -dc "$root/usr/share/doc/zorvikan/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
    fail "the installed changelog is not packaging/changelog"
  (cd "$source/examples" && find board -type f | sort | while read -r file; do
    cmp -s "$file" "$root/usr/share/doc/zorvikan/examples/$file" || echo "$file"
  done) | { ! grep . >&2; } || fail "installed example board files differ from examples/board"
  # Every image the installed README shows is installed where its link
  # points, and is the one in the source tree.
  local doc="$root/usr/share/doc/zorvikan" image images=0
  while read -r image; do
    images=$((images + 1))
    cmp -s "$source/$image" "$doc/$image" ||
      fail "the README shows $image, not installed beside it as in the source tree"
  done < <(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$doc/README.md")
  ((images > 0)) || fail "found no image link in the installed README"
  check_version_runs "$root/usr/bin/zorvikan"
}

check_manpage() {
  local warnings
  warnings="$(mandoc -T lint -W warning "$page" 2>&1)" ||
    fail "mandoc -T lint warns about the page:"$'\n'"$warnings"
  warnings="$(mandoc -T lint -W style "$page" 2>&1)" ||
    fail "mandoc -T lint has style remarks on the page:"$'\n'"$warnings"
  warnings="$(groff -man -Z -ww "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "groff warns about the page:"$'\n'"$warnings"
  warnings="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "groff warns when rendering the page:"$'\n'"$warnings"
  grep -q "^\.TH ZORVIKAN 1 .*\"zorvikan $version\"" "$page" ||
    fail "the page's .TH line does not name version $version"
  # The crontab of EXAMPLES is the one shipped in examples/cron.
  local page_crontab shipped_crontab
  page_crontab="$(sed -n '/^MAILTO=/,/^\.fi/p' "$page" | sed '$d; s/\\-/-/g')"
  shipped_crontab="$(grep -v -e '^#' -e '^$' "$source/examples/cron/zorvikan.crontab")"
  [[ "$page_crontab" == "$shipped_crontab" ]] || {
    diff <(echo "$page_crontab") <(echo "$shipped_crontab") >&2
    fail "the page's crontab differs from examples/cron/zorvikan.crontab"
  }
}

check_package() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" \
    >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "cpack -G DEB"; }
  local arch debs
  arch="$(dpkg --print-architecture)"
  shopt -s nullglob
  debs=("$scratch"/out/zorvikan_*.deb)
  [[ ${#debs[@]} -eq 1 ]] || fail "expected one zorvikan_*.deb, found ${#debs[@]}"
  local deb="${debs[0]}"
  [[ "$(basename "$deb")" == "zorvikan_${version}_${arch}.deb" ]] ||
    fail "package file is named $(basename "$deb")"

  [[ "$(dpkg-deb -f "$deb" Package)" == zorvikan ]] || fail "Package field"
  [[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Version field"
  [[ "$(dpkg-deb -f "$deb" Architecture)" == "$arch" ]] || fail "Architecture field"
  [[ -n "$(dpkg-deb -f "$deb" Maintainer)" ]] || fail "no Maintainer field"
  local depends
  depends="$(dpkg-deb -f "$deb" Depends)"

  local listing
  listing="$(dpkg-deb -c "$deb")"
  same_lists "package files" "$(expected_files)" \
    "$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)"
  grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/zorvikan$' <<<"$listing" ||
    fail "usr/bin/zorvikan is not root-owned mode 755: $(grep zorvikan$ <<<"$listing")"

  dpkg-deb -x "$deb" "$scratch/root"
  file "$scratch/root/usr/bin/zorvikan" | grep -q ', stripped' ||
    fail "the packaged binary is not stripped"
  check_version_runs "$scratch/root/usr/bin/zorvikan"
  check_depends "$scratch/root/usr/bin/zorvikan" "$depends"
}

# Every shared library the binary needs belongs to a package that Depends
# names, and Depends names no package the binary does not need.
check_depends() {
  local binary="$1" depends="$2" soname path owner needed=() loaded
  loaded="$(ldd "$binary")" || fail "ldd $binary"
  for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    # The file the loader takes for it: "name => path (address)", or the
    # loader itself, named by its path.
    path="$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }
      $1 ~ "/" so "$" { print $1 }' <<<"$loaded" | head -n 1)"
    [[ -n "$path" ]] || fail "the loader finds no $soname for the binary"
    owner="$(dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$(realpath "$path")" 2>/dev/null)" ||
      fail "no installed package holds $path ($soname)"
    needed+=("${owner%%[:,]*}")
  done
  local package
  for package in $(printf '%s\n' "${needed[@]}" | sort -u); do
    grep -Eq "(^|, )$package( |,|\$)" <<<"$depends" ||
      fail "the binary needs $package, but Depends is '$depends'"
  done
  for package in $(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends"); do
    printf '%s\n' "${needed[@]}" | grep -qx "$package" ||
      fail "Depends names $package, which the binary does not need: '$depends'"
  done
  echo "Depends: $depends (the binary needs: $(printf '%s\n' "${needed[@]}" | sort -u | paste -sd ' '))"
}

# The package as lintian sees it: no error and no warning. The informational
# and pedantic tags are printed for the log.
check_lintian() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" \
    >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "cpack -G DEB"; }
  local debs tags
  debs=("$scratch"/out/zorvikan_*.deb)
  command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
  tags="$(lintian --display-info --pedantic --fail-on error,warning "${debs[0]}" 2>"$scratch/log")" ||
    fail "lintian finds errors or warnings in the package:"$'\n'"$tags"$'\n'"$(cat "$scratch/log")"
  [[ -z "$tags" ]] || printf 'lintian (informational):\n%s\n' "$tags"
}

# The board of scripts/example, made and run on one day (faketime holds the
# clock, so that no midnight falls between the board and the runs): a
# gathering run counts last night's logs, and the reports of the last week
# show its traffic and the history before it, as the fixed board does on 22
# December 1995.
# faketime's library preloaded as the wrapper would: the wrapper names its
# shared memory after its process id and leaves it behind when a signal ends
# it, and a later wrapper that gets the same id then fails.
faketime() {
  local when="$1"
  shift
  LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@$when" "$@"
}

check_example() {
  local board="$scratch/board" binary="$build/zorvikan" out total
  local today="2027-03-15 12:00:00"
  # The reports in code page 437 bytes, and sed reading them as bytes.
  export LC_ALL=C FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
  faketime "$today" "$source/scripts/dated-board" "$board" || fail "scripts/dated-board"
  out="$(cd "$board" && faketime "$today" "$binary")" || fail "the gathering run failed: $out"
  [[ "$out" == *"Generating Report ... Part 2."* ]] ||
    fail "the gathering run counted nothing: $out"
  local code
  for code in "/RED7 NETWORKID=1" "/RND7 NETWORKID=1" "/REW1 NETWORKID=2"; do
    out="$(cd "$board" && faketime "$today" "$binary" $code)" || fail "zorvikan $code failed"
    [[ "$out" == *"and 03-15-2027."* ]] ||
      fail "zorvikan $code does not end on the day the board was made:"$'\n'"$out"
    total="$(sed -n 's/^ *Total[^0-9]*\([0-9][0-9]*\).*/\1/p' <<<"$out" | head -n 1)"
    [[ -n "$total" && "$total" -gt 0 ]] || fail "zorvikan $code shows no traffic:"$'\n'"$out"
  done
  # The same reports as the fixed board gives on its morning after, under
  # faketime, but for the dates of the closing sentence.
  local fixed="$scratch/fixed" log when="1995-12-22 08:00:00" dated
  cp -R "$source/examples/board/." "$fixed/"
  for log in VFIDO1.TOS:21:45 VFIDO0.TOS:22:10 VFIDO0.pac:23:02 VFIDO1.pac:23:40; do
    touch -d "1995-12-21 ${log#*:}" "$fixed/${log%%:*}"
  done
  (cd "$fixed" && faketime "$when" "$binary" >/dev/null) || fail "the run on the fixed board"
  for code in "/RED7 NETWORKID=1" "/RNW2 NETWORKID=1" "/RED30 NETWORKID=2" "/RND30 NETWORKID=2"; do
    out="$(cd "$fixed" && faketime "$when" "$binary" $code | sed 's/ between .*//')"
    dated="$(cd "$board" && faketime "$today" "$binary" $code | sed 's/ between .*//')"
    [[ "$out" == "$dated" ]] || {
      diff <(echo "$out") <(echo "$dated") >&2
      fail "zorvikan $code: the dated board differs from the fixed one on $when"
    }
  done
}

# The options the manual page lists are the options --help lists: the tags of
# the page's option items against the options named in `zorvikan --help` and
# in the --help of each subcommand it names.
check_options() {
  local binary="$build/zorvikan" help sub
  help="$("$binary" --help)" || fail "zorvikan --help failed"
  for sub in $(sed -n 's/^ *zorvikan \([a-z][a-z]*\)\( .*\)\?$/\1/p' <<<"$help" | sort -u); do
    help+=$'\n'"$("$binary" "$sub" --help)" || fail "zorvikan $sub --help failed"
  done
  local from_help from_page
  from_help="$(grep -oE '(^|[^A-Za-z0-9/-])(--[a-z][a-z0-9-]*|-[A-Za-z]|/\?|/R)([^A-Za-z0-9-]|$)' <<<"$help" |
    grep -oE -- '--[a-z][a-z0-9-]*|-[A-Za-z]|/\?|/R' | sort -u)"
  # The page's item tags that begin with an option: ".TP" and the line after.
  from_page="$(awk 'prev == ".TP" { print } { prev = $1 }' "$page" |
    sed 's/\\-/-/g; s/\\f[BIRP]//g; s/^\.[A-Z]* //; s/"//g' | grep -E '^[-/]' |
    grep -oE -- '--[a-z][a-z0-9-]*|(^|[ ,])-[A-Za-z]|/\?|/R' | sed 's/^[ ,]//' | sort -u)"
  [[ "$from_help" == "$from_page" ]] || {
    diff <(echo "$from_help") <(echo "$from_page") | sed -n 's/^</  only in --help:/p; s/^>/  only in the page:/p' >&2
    fail "the options of the manual page are not those of --help"
  }
  echo "options in both: $(paste -sd ' ' <<<"$from_page")"
}

case "$check" in
  destdir) check_destdir ;;
  manpage) check_manpage ;;
  package) check_package ;;
  lintian) check_lintian ;;
  example) check_example ;;
  options) check_options ;;
  *) fail "unknown check $check" ;;
esac
echo "ok: $check"
