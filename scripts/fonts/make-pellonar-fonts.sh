#!/usr/bin/env bash
# Makes Pellonar's three Jost faces again: the static TTFs from the npm registry's Jost package,
# with the two arrows the editor draws added from Debian's Lato of the matching weight.
# Needs npm, python3-fonttools and fonts-lato.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=resources/pellonar/fonts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent @expo-google-fonts/jost@0.4.2 >/dev/null && tar xzf ./*.tgz)
lato=/usr/share/fonts/truetype/lato
mkdir -p "$out"
for face in "400Regular Jost-400-Book Lato-Regular" "500Medium Jost-500-Medium Lato-Medium" \
            "600SemiBold Jost-600-Semi Lato-Semibold"; do
    set -- $face
    /usr/bin/python3 scripts/fonts/add_arrows.py "$work/package/$1/Jost_$1.ttf" "$lato/$3.ttf" "$out/$2.ttf"
done
cp "$work/package/LICENSE_FONT" "$out/OFL.txt"
