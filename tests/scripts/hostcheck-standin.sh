#!/usr/bin/env bash
# Stands in for hostcheck in the host check script's test: no Ardour, a canned log instead.
# HOSTCHECK_STANDIN_DIR holds "plan", lines "<bundle file name>|<log> <log>...", naming the logs of
# hostcheck-logs/ that the bundle's runs print in turn (its last one from then on; "holds" for a
# bundle not planned). Each run's arguments go to "calls" in that folder, one line, each followed
# by "|". Exit status as hostcheck's: 0 when the log holds, 1 when a check failed.
set -uo pipefail
dir=${HOSTCHECK_STANDIN_DIR:?}
bundle=$(basename "${!#}")
printf '%s|' "$@" >> "$dir/calls"
echo >> "$dir/calls"

runs=$(cat "$dir/bundles" 2>/dev/null | grep -cxF "$bundle")
echo "$bundle" >> "$dir/bundles"
planned=()
[ -f "$dir/plan" ] && read -ra planned <<< "$(awk -F'|' -v b="$bundle" '$1 == b { print $2 }' "$dir/plan")"
[ "${#planned[@]}" = 0 ] && planned=(holds)
last=$((${#planned[@]} - 1))
log=${planned[$((runs < last ? runs : last))]}

cat "$(dirname "$0")/hostcheck-logs/$log.txt" || exit 2
[ "$log" = holds ]
