# What scripts/hostcheck.sh takes as held beyond hostcheck's own verdict, from runs' logs.

# True when a log's failures are exactly a silent impulse capture and its missing onset: no other
# failure, and nothing else wrong with the impulse (no NaN, no tail left ringing). Alone this only
# looks like a rolled gate: a mute once the transport starts, or a latch on silent input, fails the
# same way.
impulse_held_back_by_rack() {
    local failures
    failures=$(grep '^FAIL' "$1" | sed -E 's/ +/ /g')
    [ "$(grep -c . <<< "$failures")" = 2 ] &&
        grep -qE '^FAIL audio\.impulse output is silent -- ' <<< "$failures" &&
        grep -qE '^FAIL impulse\.onset no output sample above ' <<< "$failures"
}

# True when a log is of a run in which every check held, the impulse's capture and onset among them.
run_held_with_impulse() {
    ! grep -q '^FAIL' "$1" &&
        grep -qE '^PASS +audio\.impulse ' "$1" &&
        grep -qE '^PASS +impulse\.onset ' "$1" &&
        tail -n 1 "$1" | grep -qE '^hostcheck: [0-9]+ passed, 0 failed'
}

# True when the first run looks held back by the rolled rack and a fresh run of the same bundle,
# which rolls a new rack, held entirely: the impulse gets through a rack without a closed gate, so
# the silence was the roll's. Usage: held_back_by_rolled_rack FIRST_LOG [FRESH_LOG...]
held_back_by_rolled_rack() {
    local first=$1 fresh
    shift
    impulse_held_back_by_rack "$first" || return 1
    for fresh in "$@"; do
        run_held_with_impulse "$fresh" && return 0
    done
    return 1
}
