#!/usr/bin/env bash
# Makes the Josefin Sans Regular and SemiBold faces of the Wendraxa and Marquene Lauvrin editors again:
# the Latin WOFF files of the npm registry's font package converted to TrueType with fontTools, with
# the arrows the editors draw added from Debian's Lato of the matching weight.
# Needs npm, python3-fonttools and fonts-lato.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=resources/fonts/josefin-sans
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent @fontsource/josefin-sans@5.3.0 >/dev/null && tar xzf ./*.tgz)
lato=/usr/share/fonts/truetype/lato
mkdir -p "$out"
for face in "400 JosefinSans-Regular Lato-Regular" "600 JosefinSans-SemiBold Lato-Semibold"; do
    set -- $face
    /usr/bin/python3 - "$work/package/files/josefin-sans-latin-$1-normal.woff" "$work/$2.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])
PY
    /usr/bin/python3 scripts/fonts/add_arrows.py "$work/$2.ttf" "$lato/$3.ttf" "$out/$2.ttf"
done
install -m 644 "$work/package/LICENSE" "$out/OFL.txt"
