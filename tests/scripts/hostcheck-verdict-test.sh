#!/usr/bin/env bash
# What the host check script takes as held on a rolled Marquene Lauvrin rack: a gate that holds the
# impulse back gives exactly a silent impulse capture and no onset, and a fresh run (a new roll) of
# the same bundle then holds entirely; anything more or else, or fresh runs that fail the same way
# (a mute, a latch on silent input), still fails.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/hostcheck-verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

impulse='PASS  audio.impulse      L peak -6.10 rms -60.20 dBFS, R peak -6.00 rms -60.10 dBFS; finite, not silent, settles within the tail'
onset='PASS  impulse.onset      first sample above -60.00 dBFS at 2400 (channels: 2400/2400); impulse at 2400 + reported latency 0 = 2400; actual delay 0 samples'
silent='FAIL  audio.impulse      output is silent -- L peak -inf rms -inf dBFS, R peak -520.32 rms -561.96 dBFS'
noOnset='FAIL  impulse.onset      no output sample above -60.00 dBFS'
sine='PASS  audio.sine         L peak -8.10 rms -15.20 dBFS, R peak -8.00 rms -15.10 dBFS; finite, not silent, settles within the tail'
stateLost='FAIL  state.value        Slot 1 · Value 1 = 0 after save, close and reopen (set 0.25, default 0)'
failures=0

# log FILE LINE...: a run's log with its summary line counted from the lines.
log() {
    local file=$1
    shift
    local passed failed
    passed=$(printf '%s\n' "$@" | grep -c '^PASS')
    failed=$(printf '%s\n' "$@" | grep -c '^FAIL')
    printf '%s\n' "INFO  host               ardour-lua version 7.3.0" "$@" \
        "hostcheck: $passed passed, $failed failed, 0 skipped" > "$file"
}

held="$silent|$sine|$noOnset"
holds="$impulse|$sine|$onset"
mute="$held"

# expect NAME held|failed FIRST_RUN [FRESH_RUN...], each run its lines joined by "|".
expect() {
    local name=$1 want=$2
    shift 2
    local run logs=() n=0
    for run in "$@"; do
        n=$((n + 1))
        IFS='|' read -ra lines <<< "$run"
        log "$work/run$n" "${lines[@]}"
        logs+=("$work/run$n")
    done
    local got=failed
    held_back_by_rolled_rack "${logs[@]}" && got=held
    if [ "$got" != "$want" ]; then
        echo "FAILED: $name: $got, expected $want"
        failures=$((failures + 1))
    fi
    rm -f "$work"/run*
}

expect "the impulse held back, all else held, a fresh roll holds" held "$held" "$holds"
expect "the impulse held back on two rolls, the third holds" held "$held" "$held" "$held" "$holds"
expect "the impulse held back and no fresh run" failed "$held"
expect "the impulse silent on every roll (a mute after the transport starts, a latch)" failed \
    "$mute" "$mute" "$mute" "$mute"
expect "a fresh roll that lets the impulse through but loses the state" failed "$held" "$holds|$stateLost"
expect "a fresh run that crashed" failed "$held" 'FAIL  phase.create       Ardour ended with signal 11'
expect "a fresh run with no impulse lines at all" failed "$held" "$sine"
expect "a silent impulse with NaN in it" failed \
    'FAIL  audio.impulse      1 NaN and 0 Inf samples; output is silent -- L peak nan'"|$noOnset" "$holds"
expect "a silent impulse whose tail rings" failed \
    'FAIL  audio.impulse      output is silent; still above -60.00 dBFS at the end of the 12.00 s tail -- L'"|$noOnset" "$holds"
expect "the sine silent too" failed "$held|FAIL  audio.sine         output is silent -- L peak -inf rms -inf dBFS, R peak -inf rms -inf dBFS" "$holds"
expect "a state that did not come back" failed "$held|$stateLost" "$holds"
expect "an onset before the impulse" failed \
    'FAIL  impulse.onset      first sample above -60.00 dBFS at 12 (channels: 12/12); impulse at 2400' "$holds"
expect "a silent impulse that still has an onset" failed \
    "$silent|FAIL  impulse.onset      first sample above -60.00 dBFS at 12 (channels: 12/12); impulse at 2400" "$holds"
expect "an onset missing while the impulse sounds" failed "$noOnset" "$holds"
expect "a phase that crashed" failed "$held|FAIL  phase.reload       Ardour ended with signal 11" "$holds"

[ "$failures" = 0 ] && echo "all held"
exit $((failures > 0))
