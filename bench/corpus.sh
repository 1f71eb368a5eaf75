#!/usr/bin/env bash
# Builds the prose corpus the throughput benchmarks run on, from the Japanese text this machine
# has: the Japanese manual pages (roff markup dropped), then the messages of the Japanese message
# catalogues (read with msgunfmt). Only lines holding hiragana are taken, each line once, up to
# CHARS characters in all; then the corpus is copied 4, 16 and 64 times over. Made at bench
# time and never kept in the repository: the text belongs to the packages it comes from.
#
# Usage: bench/corpus.sh DIR [CHARS]   (CHARS defaults to 137000)
#   writes DIR/corpus-1x.txt, DIR/corpus-4x.txt, DIR/corpus-16x.txt, DIR/corpus-64x.txt
set -euo pipefail
dir=${1:?usage: bench/corpus.sh DIR [CHARS]}
chars=${2:-137000}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

: >"$tmp/all.txt"
for page in /usr/share/man/ja/man*/*; do
  [ -f "$page" ] || continue
  case "$page" in
    *.gz) zcat "$page" ;;
    *) cat "$page" ;;
  esac | grep -av "^[.']" |
    sed -E 's/\\f(\(..|\[[^]]*\]|.)//g; s/\\\(..//g; s/\\-/-/g; s/\\e/\\/g; s/\\&//g; s/\\ / /g' \
      >>"$tmp/all.txt" || true
done
if command -v msgunfmt >/dev/null; then
  for mo in /usr/share/locale/ja/LC_MESSAGES/*.mo; do
    [ -f "$mo" ] || continue
    msgunfmt --no-wrap "$mo" 2>/dev/null | grep -a '^msgstr' |
      sed -E 's/^msgstr(\[[0-9]+\])? "//; s/"$//; s/\\n/\n/g; s/\\t/ /g; s/\\"/"/g' \
        >>"$tmp/all.txt" || true
  done
fi

# Prose lines: hiragana in them, outer spaces trimmed, each once, until CHARS characters.
perl -CSD -ne '
  BEGIN { $left = shift @ARGV }
  s/^\s+|\s+$//g;
  next unless /\p{Hiragana}/ && !$seen{$_}++;
  last if $left <= 0;
  $_ = substr($_, 0, $left) if length($_) > $left;
  $left -= length($_);
  print "$_\n";
' "$chars" "$tmp/all.txt" >"$dir/corpus-1x.txt"

got=$(perl -CSD -ne '$n += length($_) - 1; END { print $n + 0 }' "$dir/corpus-1x.txt")
if [ "$got" -lt "$chars" ]; then
  echo "corpus.sh: only $got characters of Japanese prose on this machine (wanted $chars)" >&2
fi
for times in 4 16 64; do
  : >"$dir/corpus-${times}x.txt"
  for _ in $(seq "$times"); do cat "$dir/corpus-1x.txt" >>"$dir/corpus-${times}x.txt"; done
done
echo "corpus: $got characters, $(wc -l <"$dir/corpus-1x.txt") lines, $(wc -c <"$dir/corpus-1x.txt") bytes at 1x ($dir)"
