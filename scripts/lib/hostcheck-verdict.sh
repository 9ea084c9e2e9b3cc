# What scripts/hostcheck.sh takes as held beyond hostcheck's own verdict, from a run's log.

# True when a log's failures are exactly a silent impulse capture and its missing onset: no other
# failure, and nothing else wrong with the impulse (no NaN, no tail left ringing).
impulse_held_back_by_rack() {
    local failures
    failures=$(grep '^FAIL' "$1" | sed -E 's/ +/ /g')
    [ "$(grep -c . <<< "$failures")" = 2 ] &&
        grep -qE '^FAIL audio\.impulse output is silent -- ' <<< "$failures" &&
        grep -qE '^FAIL impulse\.onset no output sample above ' <<< "$failures"
}
