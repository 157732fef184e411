#!/usr/bin/env bash
# Checks the tracked source files against .editorconfig: LF line ends, a final newline, no
# tabs, no trailing blanks, lines of at most 170 characters in C++; and the C++ files against
# .clang-format, but for those scripts/format-legacy.txt lists. Prints each file and line that
# breaks a rule; exits 1 if any does.
set -uo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' '*.sh' '.ci/run' \
                      | grep -v '/corpus/')
[ ${#files[@]} -gt 0 ] || { echo "check-sources: no tracked files (not a git checkout?)"; exit 0; }
bad=0
report() { echo "$1"; bad=1; }
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if [ -s "$f" ] && [ "$(tail -c1 "$f" | od -An -tx1 | tr -d ' ')" != "0a" ]; then report "$f: no newline at the end"; fi
done
while IFS= read -r hit; do report "$hit: carriage return"; done < <(grep -nIl $'\r' -- "${files[@]}")
while IFS= read -r hit; do report "$hit: tab"; done < <(grep -nI $'\t' -- "${files[@]}" | cut -d: -f1,2)
while IFS= read -r hit; do report "$hit: trailing blank"; done < <(grep -nIE ' +$' -- "${files[@]}" | cut -d: -f1,2)
cxx=()
for f in "${files[@]}"; do case "$f" in *.cpp|*.h|*.c) cxx+=("$f") ;; esac; done
while IFS= read -r hit; do report "$hit: longer than 170 characters"; done \
  < <(awk 'length($0) > 170 { print FILENAME ":" FNR }' "${cxx[@]}")
formatted=0
if command -v clang-format >/dev/null; then
  legacy=scripts/format-legacy.txt
  for f in "${cxx[@]}"; do
    [ -f "$f" ] || continue
    if grep -qxF -- "$f" "$legacy"; then
      clang-format --style=file "$f" | cmp -s "$f" - && report "$f: follows .clang-format now: take it out of $legacy"
      continue
    fi
    formatted=$((formatted + 1))
    if ! clang-format --style=file "$f" | cmp -s "$f" -; then
      report "$f: not laid out as .clang-format says (clang-format -i $f)"
    fi
  done
else
  report "check-sources: clang-format is not installed (scripts/install-deps.sh clang-format)"
fi
[ "$bad" = 0 ] && echo "check-sources: ${#files[@]} files follow .editorconfig, $formatted of them also .clang-format"
exit "$bad"
