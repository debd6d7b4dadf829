#!/usr/bin/env bash
# Each manual page shows every usage form and every summary line that the
# program's --help prints, and formats without a warning.
#   manpages_test.sh MANDIR PROGRAM:SECTION...
set -euo pipefail
mandir=$1; shift
status=0
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
for entry in "$@"; do
  program=${entry%:*} section=${entry##*:}
  name=$(basename "$program")
  page="$mandir/$name.$section.gz"
  # One long line per paragraph, no hyphenation: the text can be compared.
  text=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -rLL=1000n -rHY=0 -P-cbou 2>"$warnings" |
         sed 's/^ *//; s/‐/-/g; s/[[:space:]]\+/ /g')
  if [ -s "$warnings" ]; then echo "$name.$section: $(cat "$warnings")"; status=1; fi
  # An option listed under a form ("  --name VALUE   meaning") is a tagged
  # paragraph in the page: the option and its meaning are looked for apart.
  while IFS= read -r part; do
    part=$(sed 's/^usage: //; s/^ *//; s/[[:space:]]\+/ /g' <<<"$part")
    [ -n "$part" ] || continue
    grep -qF -- "$part" <<<"$text" || { echo "$name.$section lacks: $part"; status=1; }
  done < <(QT_QPA_PLATFORM=offscreen "$program" --help | sed -E 's/^( {4,}  [^ ].*[^ ])  +([^ ])/\1\n\2/')
done
exit $status
