#!/usr/bin/env bash
# What the host check script takes as held on a rolled Marquene Lauvrin rack: a gate that holds the
# impulse back gives exactly a silent impulse capture and no onset; anything more or else still fails.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/hostcheck-verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

silent='FAIL  audio.impulse      output is silent -- L peak -inf rms -inf dBFS, R peak -520.32 rms -561.96 dBFS'
noOnset='FAIL  impulse.onset      no output sample above -60.00 dBFS'
sine='PASS  audio.sine         L peak -8.10 rms -15.20 dBFS, R peak -8.00 rms -15.10 dBFS; finite, not silent, settles within the tail'
failures=0

# expect NAME held|failed LINE...
expect() {
    local name=$1 want=$2
    shift 2
    printf '%s\n' "INFO  host               ardour-lua version 7.3.0" "$@" "hostcheck: summary" > "$work/log"
    local got=failed
    impulse_held_back_by_rack "$work/log" && got=held
    if [ "$got" != "$want" ]; then
        echo "FAILED: $name: $got, expected $want"
        failures=$((failures + 1))
    fi
}

expect "the impulse held back, all else held" held "$silent" "$sine" "$noOnset"
expect "a silent impulse with NaN in it" failed \
    'FAIL  audio.impulse      1 NaN and 0 Inf samples; output is silent -- L peak nan' "$noOnset"
expect "a silent impulse whose tail rings" failed \
    'FAIL  audio.impulse      output is silent; still above -60.00 dBFS at the end of the 12.00 s tail -- L' "$noOnset"
expect "the sine silent too" failed "$silent" "$noOnset" \
    'FAIL  audio.sine         output is silent -- L peak -inf rms -inf dBFS, R peak -inf rms -inf dBFS'
expect "a state that did not come back" failed "$silent" "$noOnset" \
    'FAIL  state.value        Slot 1 · Value 1 = 0 after save, close and reopen (set 0.25, default 0)'
expect "an onset before the impulse" failed \
    'FAIL  impulse.onset      first sample above -60.00 dBFS at 12 (channels: 12/12); impulse at 2400'
expect "a silent impulse that still has an onset" failed "$silent" \
    'FAIL  impulse.onset      first sample above -60.00 dBFS at 12 (channels: 12/12); impulse at 2400'
expect "an onset missing while the impulse sounds" failed "$noOnset"
expect "a phase that crashed" failed "$silent" "$noOnset" \
    'FAIL  phase.reload       Ardour ended with signal 11'

[ "$failures" = 0 ] && echo "all held"
exit $((failures > 0))
