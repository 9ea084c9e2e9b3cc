#!/usr/bin/env bash
# Runs every product's VST3 and LV2 bundle through hostcheck (headless Ardour: play, set a value,
# save, close, reopen) with the options each product's own sound calls for, and prints each run's
# summary line. Needs Debian's ardour and sox. Usage: scripts/hostcheck.sh [BUILD_DIR] [OUT_DIR]
# Exit status 0 when every run held.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/hostcheck}
# HOSTCHECK names another hostcheck (the script's own test runs a stand-in).
hostcheck=${HOSTCHECK:-../shared/tools/hostcheck/hostcheck}
rack_rerolls=3
source scripts/lib/hostcheck-verdict.sh
mkdir -p "$out"

# name | artefacts folder | options, and why
#
# Pellonar: its tail is 12 s (echo and space). The default sound's tape wow moves the delay by up
# to about 0.85 ms either side of the reported latency (41 samples at 48 kHz), so the impulse
# arrives within 48 samples of it. Its tape level match and delay offset glide from what the
# earlier signals left, so the sine played right after the value was set (before saving) differs
# from the one played after reopening by some -22 dB; a render that keeps nothing of the saved
# value differs by far more. The value set is the tape module's switch, in both formats: a changed
# drive moves the output by only some -22 dB, too little to show a restore.
#
# Trevassa and Brevinox: their tape decks' wow, flutter and random oscillators run from the
# prepare on and are not tied to the transport, so two renders of the same state a few seconds
# apart comb differently: the sine's null is only a check that the output is the same kind of
# sound; the value itself is checked by state.value (VST3) and the conformance suite.
#
# Wendraxa: answers drawn from memory can sound some 24 s after the input stops. Each answer's
# chance is seeded from the Seed value and the answer's number since the instance started (a
# synced start aside), so the sine's answers after reopening are not the ones it got as the
# instance's fourth phrase: the two differ by some -16 dB, against -14 dB for the value change.
#
# Marquene Lauvrin: its tail is 12 s. A new instance rolls a random rack, so what the impulse does
# (a delay or a reversed effect moves its onset, a gate may hold it back) depends on the roll: its
# onset may come anywhere after the impulse within the capture (the 1 s signal and the 12 s tail,
# 624000 samples at 48 kHz), and the onset check keeps only that nothing comes out before the
# impulse goes in, as its reported latency of 0 says (--expect-delay 312000 --onset-tol 312000). And
# the restored rack's loudness match, modulations and delay memories carry what the earlier signals
# left: the null only checks the kind of sound; the values are checked by state.value (VST3) and
# the conformance suite's hosted state orders. The value set is a slot's (the first continuous
# control Ardour lists for the LV2 bundle is the Roll trigger). A rolled gate may also hold the lone
# click back altogether: then the impulse's capture is silent and has no onset while every other
# check holds, the sine's and the noise's sound among them. A mute once the transport starts, or a
# latch on silent input, looks the same, so on exactly that pair of failures the script runs the
# bundle again (a new instance rolls a new rack), up to rack_rerolls times while the runs fail the
# same way, and takes the first run as held ("impulse held back by the rolled rack") only when a
# fresh run holds entirely, the impulse included.
#
# Sollweir: every prepare starts a new random tide from a fresh seed, so no two instances sound
# alike, and the tide moves the bucket-brigade delay between 5 and 100 ms (10 ms, 482 samples at
# 48 kHz with its filters, at rest): the onset lies in that range and the null only checks the
# kind of sound.
products=(
    "Pellonar|pellonar/Pellonar_artefacts/Release|--tail 12 --onset-tol 48 --null-db -15 --param 'Tape on' --value 0"
    "Trevassa|trevassa/Trevassa_artefacts/Release|--null-db 6"
    "Brevinox|brevinox/Brevinox_artefacts/Release|--null-db 6"
    "Dravenne|dravenne/Dravenne_artefacts/Release|"
    "Wendraxa|wendraxa/Wendraxa_artefacts/Release|--tail 30 --null-db -12"
    "Marquene Lauvrin|lauvrin/MarqueneLauvrin_artefacts/Release|--tail 12 --expect-delay 312000 --onset-tol 312000 --null-db 6 --param 'Slot 1 · Value 1'"
    "Sollweir|sollweir/Sollweir_artefacts/Release|--expect-delay 2520 --onset-tol 2280 --null-db 6"
)

status=0
for entry in "${products[@]}"; do
    IFS='|' read -r name folder options <<< "$entry"
    # The table above is this script's own text: its quotes group a name with blanks.
    eval "args=($options)"
    for format in VST3 LV2; do
        suffix=${format,,}
        bundle="$build/$folder/$format/$name.$suffix"
        log="$out/$name.$suffix.txt"
        failed= verdict=
        if ! "$hostcheck" "${args[@]}" "$bundle" > "$log" 2>&1; then
            failed=1
            if [ "$name" = "Marquene Lauvrin" ] && impulse_held_back_by_rack "$log"; then
                fresh=()
                for ((roll = 1; roll <= rack_rerolls; roll++)); do
                    fresh+=("$out/$name.$suffix.roll$roll.txt")
                    "$hostcheck" "${args[@]}" "$bundle" > "${fresh[-1]}" 2>&1
                    impulse_held_back_by_rack "${fresh[-1]}" || break
                done
                if held_back_by_rolled_rack "$log" "${fresh[@]}"; then
                    failed=
                    verdict=" (impulse held back by the rolled rack; fresh roll ${#fresh[@]}: $(tail -n 1 "${fresh[-1]}"))"
                else
                    verdict=" (not held: fresh roll ${#fresh[@]}: $(tail -n 1 "${fresh[-1]}"))"
                fi
            fi
        fi
        [ -n "$failed" ] && status=1
        echo "$name $format ($options): $(tail -n 1 "$log")$verdict"
    done
done
exit $status
