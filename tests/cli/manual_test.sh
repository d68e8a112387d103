#!/usr/bin/env bash
# The manual page formats without warnings and names every command; the completion offers commands and
# keys; cmake --install puts both where man and bash-completion look.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
page="$src/src/cli/folioweave-cli.1"
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
text=$(groff -man -Tascii "$page" 2>/dev/null | col -b | tr -s " \t" "  ")
for command in $("$cli" --help | sed -n 's/^  \([a-z]*\)  .*/\1/p;s/^  .*    \([a-z]*\)  .*/\1/p'); do
  grep -q "folioweave-cli $command" <<<"$text" || fail "the man page lacks $command"
done

complete() {  # complete WORDS...: what the completion offers for the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _folioweave_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$src/src/cli/folioweave-cli.bash-completion" "$@"
}
[ "$(complete folioweave-cli ca)" = caption ] || fail "completion of a command: $(complete folioweave-cli ca)"
[ "$(complete "$cli" set g.fwd m_nThumbW)" = "m_nThumbWidth=" ] || fail "completion of a key"
[[ $(complete folioweave-cli build g.fwd --over) == *--overwrite=changed* ]] || fail "completion of an option"

build=$(dirname "$cli")
if [ -f "$build/cmake_install.cmake" ]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  [ -f "$work/prefix/share/man/man1/folioweave-cli.1" ] || fail "man page not installed"
  [ -f "$work/prefix/share/bash-completion/completions/folioweave-cli" ] || fail "completion not installed"
fi
echo "manual: ok"
