#!/usr/bin/env bash
# Runs scripts/hostcheck.sh against a stand-in of hostcheck (canned logs, no Ardour): which bundles
# it runs with which options, what it takes as held (a Lauvrin impulse held back, and only when a
# fresh roll then holds), the line it prints per bundle and its exit status.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOSTCHECK="$root/tests/scripts/hostcheck-standin.sh"
build="$work/build"
failures=0

# name|artefacts folder|options as hostcheck gets them, one argument each followed by "|" (the
# script's table gives them with their reasons).
products=(
    "Pellonar|pellonar/Pellonar_artefacts/Release|--tail|12|--onset-tol|48|--null-db|-15|--param|Tape on|--value|0|"
    "Trevassa|trevassa/Trevassa_artefacts/Release|--null-db|6|"
    "Brevinox|brevinox/Brevinox_artefacts/Release|--null-db|6|"
    "Dravenne|dravenne/Dravenne_artefacts/Release|"
    "Wendraxa|wendraxa/Wendraxa_artefacts/Release|--tail|30|--null-db|-12|"
    "Marquene Lauvrin|lauvrin/MarqueneLauvrin_artefacts/Release|--tail|12|--expect-delay|312000|--onset-tol|312000|--null-db|6|--param|Slot 1 · Value 1|"
    "Sollweir|sollweir/Sollweir_artefacts/Release|--expect-delay|2520|--onset-tol|2280|--null-db|6|"
)
rerolls=3

# Each canned log's summary line, which the script's line for the bundle repeats.
declare -A summaries=()
for log in "$root"/tests/scripts/hostcheck-logs/*.txt; do
    name=${log##*/}
    summaries[${name%.txt}]=$(tail -n 1 "$log")
done

fail() {
    echo "FAILED: $case: $*"
    failures=$((failures + 1))
}

# expect NAME STATUS PLAN: runs the script with the stand-in's plan (lines "<bundle>|<log>...",
# see hostcheck-standin.sh) and checks its exit status, each bundle's runs in order and its line.
# The runs a bundle gets and whether its line says held come from the plan:
#   runs=<bundle>:<n> ... and held=<bundle> ... as further arguments.
expect() {
    case=$1
    local status=$2 plan=$3
    shift 3
    local dir="$work/case"
    rm -rf "$dir" && mkdir -p "$dir"
    printf '%s\n' "$plan" > "$dir/plan"
    declare -A runs=() held=()
    local arg
    for arg in "$@"; do
        case $arg in
            runs=*) arg=${arg#runs=}; runs[${arg%:*}]=${arg##*:} ;;
            held=*) held[${arg#held=}]=1 ;;
        esac
    done

    HOSTCHECK_STANDIN_DIR=$dir bash "$root/scripts/hostcheck.sh" "$build" "$dir/out" > "$dir/output" 2> "$dir/errors"
    local got=$?
    [ "$got" = "$status" ] || fail "exit status $got, expected $status"
    [ -s "$dir/errors" ] && fail "printed to standard error: $(head -c 300 "$dir/errors")"

    local entry name folder options format suffix bundle n expectedCalls=() line output=()
    mapfile -t output < "$dir/output"
    for entry in "${products[@]}"; do
        IFS='|' read -r name folder options <<< "$entry"
        options=${entry#"$name|$folder|"}
        for format in VST3 LV2; do
            suffix=${format,,}
            bundle="$name.$suffix"
            for ((n = 0; n < ${runs[$bundle]:-1}; n++)); do
                expectedCalls+=("$options$build/$folder/$format/$bundle|")
            done
            local lines=()
            for line in "${output[@]}"; do
                [[ $line == "$name $format ("* ]] && lines+=("$line")
            done
            if [ "${#lines[@]}" != 1 ]; then
                fail "not one line for $bundle: ${lines[*]}"
                continue
            fi
            line=${lines[0]}
            local first=${plan#*"$bundle|"}
            [ "$first" = "$plan" ] && first=holds
            first=${first%% *}
            first=${first%%$'\n'*}
            local summary=${summaries[$first]}
            [[ $line == *"): $summary"* ]] || fail "$bundle's line does not give its run's summary \"$summary\": $line"
            if [ -n "${held[$bundle]:-}" ]; then
                [[ $line == *"(impulse held back by the rolled rack"* ]] || fail "$bundle not taken as held: $line"
            else
                [[ $line != *"held back by the rolled rack"* ]] || fail "$bundle taken as held: $line"
            fi
        done
    done
    [ "${#output[@]}" = 14 ] || fail "${#output[@]} lines printed, expected 14"
    diff <(printf '%s\n' "${expectedCalls[@]}") "$dir/calls" > "$dir/calls.diff" ||
        fail "runs differ (expected <, made >):"$'\n'"$(cat "$dir/calls.diff")"
}

lauvrinVst3="Marquene Lauvrin.vst3"
lauvrinLv2="Marquene Lauvrin.lv2"

expect "every run holds" 0 ""
expect "a Lauvrin impulse held back, a fresh roll holds" 0 "$lauvrinLv2|impulse-held-back holds" \
    "runs=$lauvrinLv2:2" "held=$lauvrinLv2"
expect "a Lauvrin impulse held back on three rolls, the fourth holds" 0 \
    "$lauvrinVst3|impulse-held-back impulse-held-back impulse-held-back holds" "runs=$lauvrinVst3:4" "held=$lauvrinVst3"
expect "a Lauvrin impulse silent on every roll (a mute, a latch)" 1 "$lauvrinVst3|impulse-held-back" \
    "runs=$lauvrinVst3:$((1 + rerolls))"
expect "a Lauvrin impulse held back, then a fresh roll loses the state" 1 "$lauvrinLv2|impulse-held-back state-lost" \
    "runs=$lauvrinLv2:2"
expect "a Lauvrin state lost (no fresh roll for other failures)" 1 "$lauvrinVst3|state-lost holds"
expect "another product's impulse silent the same way" 1 "Sollweir.vst3|impulse-held-back holds"
expect "another product's failure" 1 "Dravenne.lv2|state-lost"
expect "one Lauvrin bundle held back, another product failing" 1 \
    "$lauvrinLv2|impulse-held-back holds"$'\n'"Pellonar.vst3|state-lost" "runs=$lauvrinLv2:2" "held=$lauvrinLv2"

[ "$failures" = 0 ] && echo "all held"
exit $((failures > 0))
