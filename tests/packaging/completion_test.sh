# The bash completion of tessarion-cli offers what the tool has: its
# commands, and for each command the options its help names (and --help).
# bash-completion's helpers are stood in for, so that the test needs no
# package beyond bash.
#   bash completion_test.sh COMPLETION TOOL
set -u
completion=$1
tool=$2
failures=0

_init_completion() {
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  split=false
}
_filedir() { COMPREPLY=(); }
compopt() { :; }
complete() { :; }
# shellcheck source=/dev/null
source "$completion"
# The completion asks the tool that is typed, here the one under test.
PATH="$(dirname "$tool"):$PATH"

# The words offered after the given ones (the last one is being typed).
offered() {
  COMP_WORDS=(tessarion-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _tessarion_cli
  ((${#COMPREPLY[@]} > 0)) && printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' '
}

expect() {
  local what=$1 got=$2 want=$3
  if [[ $got != "$want" ]]; then
    echo "FAIL: $what: offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

# The commands, as the tool names them in its one line of usage.
commands=$("$tool" no-such-command 2>&1 | sed -n 's/^Usage: tessarion-cli \([a-z|]*\) .*/\1/p' | tr '|' '\n')
[[ -n $commands ]] || { echo "FAIL: no commands in the tool's usage line"; exit 1; }
expect "commands" "$(offered "" | tr ' ' '\n' | grep -v '^-' | sort -u | tr '\n' ' ')" \
  "$(sort -u <<<"$commands" | tr '\n' ' ')"
expect "help COMMAND" "$(offered help "")" "$(sort -u <<<"$commands" | tr '\n' ' ')"
expect "--help COMMAND" "$(offered --help "")" "$(sort -u <<<"$commands" | tr '\n' ' ')"

for command in $commands; do
  [[ $command == help ]] && continue
  want=$({ "$tool" help "$command" | grep -o -- '--[a-z][a-z-]*'; echo --help; } | sort -u | tr '\n' ' ')
  if [[ $command == tables ]]; then
    got=$(offered tables build wd555 --)
  else
    got=$(offered "$command" --)
  fi
  expect "$command options" "$got" "$want"
done

# The values, as the tool names them when one is wrong ("--heuristic must be
# one of manhattan, wd, ..., not 'x'"; "unknown set 'x' (wd555, ... or all)"):
# the heuristics and table sets of its catalogue.
named() {
  "$tool" "$@" 2>&1 | sed -n -e "s/.* must be one of \(.*\), not 'x'.*/\1/p" \
    -e "s/.*unknown set 'x' (\(.*\)).*/\1/p" | sed 's/, / /g; s/ or / /' | tr ' ' '\n' |
    sort -u | tr '\n' ' '
}
heuristics=$(named solve --heuristic x 1)
sets=$(named tables build x)
[[ $heuristics == *manhattan* && $sets == *all* ]] ||
  { echo "FAIL: no heuristics or sets in the tool's messages: '$heuristics', '$sets'"; exit 1; }
expect "--format values" "$(offered solve --format "")" "json line log "
expect "--heuristic values" "$(offered check --heuristic "")" "$heuristics"
expect "--heuristic values of bench" "$(offered bench --heuristic w)" \
  "$(tr ' ' '\n' <<<"$heuristics" | grep '^w' | tr '\n' ' ')"
expect "tables build SET" "$(offered tables build "")" "$sets"
expect "tables status SET" "$(offered tables status "")" "$sets"
expect "--moves of solve is a flag" "$(offered solve --moves --f)" "--format "
expect "--moves of random takes a number" "$(offered random --moves "")" ""

if ((failures > 0)); then exit 1; fi
echo "completion ok"
