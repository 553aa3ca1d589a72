#!/usr/bin/env bash
# install_prefix_test.sh BUILD_DIR WORK_DIR VERSION: cmake --install into a scratch prefix gives a
# zolvane-cli that runs and converts a page, and a manual page that formats cleanly and documents
# the same options and exit statuses as zolvane-cli --help.
set -euo pipefail
build=$1 work=$2 version=$3
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"

cli=$prefix/bin/zolvane-cli
page=$prefix/share/man/man1/zolvane-cli.1
[ -x "$cli" ] || fail "no executable $cli"
[ -f "$page" ] || fail "no manual page $page"

# The program runs from the prefix: version, help, a refused command line, a conversion.
[[ "$("$cli" --version)" =~ ^"zolvane-cli $version ("(32|64)"-bit)"$ ]] || fail "--version says $("$cli" --version)"
"$cli" --help >"$work/help.txt" || fail "--help exit status $?"
status=0
"$cli" --web-root "$work" </dev/null 2>/dev/null || status=$?
[ $status -eq 64 ] || fail "a command line without --base-url gave exit status $status"
mkdir -p "$work/site/docs"
printf '<a href="http://www.site.test/docs/a.html">a</a> <img src="/img/x.gif">\n' >"$work/site/index.html"
"$cli" --base-url www.site.test --web-root "$work/site" --quiet </dev/null >"$work/run.txt" ||
  fail "the conversion's exit status is $?"
[ "$(cat "$work/site/index.html")" = '<a href="docs/a.html">a</a> <img src="img/x.gif">' ] ||
  fail "index.html is $(cat "$work/site/index.html")"

# The installed page carries the build's version, and no placeholder is left.
grep -q "The Zolvane $version" "$page" || fail "the manual page does not carry version $version"
if grep -n '@[A-Z_]*@' "$page"; then fail "the manual page keeps a placeholder"; fi
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
fi

# A dated page with the sections a manual page is looked up by.
grep -qE '^\.TH ZOLVANE-CLI 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}"' "$page" || fail "the manual page has no date: $(grep '^\.TH' "$page")"
for section in SYNOPSIS OPTIONS "EXIT STATUS" ENVIRONMENT FILES BUGS "SEE ALSO"; do
  grep -qx "\.SH $section" "$page" || fail "the manual page has no $section section"
done
[ -f "$prefix/share/bash-completion/completions/zolvane-cli" ] || fail "no bash completion installed"
# --help fits a terminal of 80 columns.
awk 'length($0) >= 80 { print; bad = 1 } END { exit bad }' "$work/help.txt" >"$work/wide.txt" ||
  fail "--help has lines of 80 columns or more: $(cat "$work/wide.txt")"

# The page and --help name the same options.
options_of() { sed 's/\\-/-/g' "$1" | grep -o -- '--[a-z][a-z-]*' | sort -u; }
options_of "$work/help.txt" >"$work/help-options"
options_of "$page" >"$work/page-options"
diff "$work/help-options" "$work/page-options" >"$work/options.diff" ||
  fail "options differ between --help (<) and the manual page (>): $(cat "$work/options.diff")"
[ "$(wc -l <"$work/help-options")" -ge 12 ] || fail "--help names too few options: $(cat "$work/help-options")"

# And the same exit statuses: "N word" after "Exit status:" in --help, ".B N" under EXIT STATUS.
sed -n '/^Exit status:/,/^$/p' "$work/help.txt" | grep -oE '(^|[ ,:])[0-9]+ [a-z]' | grep -oE '[0-9]+' |
  sort -n >"$work/help-statuses"
sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$page" | sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' | sort -n >"$work/page-statuses"
[ "$(tr '\n' ' ' <"$work/help-statuses")" = "0 1 2 3 4 5 6 64 " ] ||
  fail "--help gives the exit statuses $(tr '\n' ' ' <"$work/help-statuses")"
diff "$work/help-statuses" "$work/page-statuses" >/dev/null ||
  fail "the manual page gives the exit statuses $(tr '\n' ' ' <"$work/page-statuses")"

echo "installed into $prefix: zolvane-cli $version and its manual page"
