#!/usr/bin/env bash
# Stands in for hostcheck in the host check script's test: no Ardour, a canned log instead.
# HOSTCHECK_STANDIN_DIR holds "plan", lines "<bundle file name>|<log> <log>...", naming the logs of
# hostcheck-logs/ that the bundle's runs print in turn (its last one from then on; "holds" for a
# bundle not planned). Each run's arguments go to "calls" in that folder, one line, each followed
# by "|". Exit status as hostcheck's: 0 when the log holds, 1 when a check failed.
# Shell builtins only: the test runs it some hundred times.
set -uo pipefail
dir=${HOSTCHECK_STANDIN_DIR:?}
bundle=${!#}
bundle=${bundle##*/}
printf '%s|' "$@" >> "$dir/calls"
printf '\n' >> "$dir/calls"

runs=0
if [ -f "$dir/runs" ]; then
    while IFS= read -r line; do
        [ "$line" = "$bundle" ] && runs=$((runs + 1))
    done < "$dir/runs"
fi
printf '%s\n' "$bundle" >> "$dir/runs"

planned=(holds)
if [ -f "$dir/plan" ]; then
    while IFS='|' read -r planBundle logs; do
        [ "$planBundle" = "$bundle" ] && read -ra planned <<< "$logs"
    done < "$dir/plan"
fi
last=$((${#planned[@]} - 1))
log=${planned[$((runs < last ? runs : last))]}

while IFS= read -r line; do
    printf '%s\n' "$line"
done < "${BASH_SOURCE[0]%/*}/hostcheck-logs/$log.txt" || exit 2
[ "$log" = holds ]
