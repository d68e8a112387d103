# Sourced by the CLI script tests, which run as `bash SCRIPT CLI-EXECUTABLE SOURCE-DIR`: strict mode, the
# two arguments as $cli and $src, a scratch folder $work removed on exit, fail, and json FILE EXPR (a
# Python expression over show --json's output, held in d).
set -euo pipefail
cli=$1
src=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
json() { "$cli" show "$1" --json | python3 -c "import json,sys; d=json.load(sys.stdin); print($2)"; }
