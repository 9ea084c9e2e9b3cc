#!/bin/bash
# Makes Sollweir's embedded fonts again: Fraunces Italic and IBM Plex Mono Regular and SemiBold,
# taken from the npm registry's font packages and converted to TrueType with fontTools.
# Needs npm and Debian's python3-fonttools and python3-brotli (hence /usr/bin/python3). Writes into resources/fonts/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent @fontsource/fraunces@5.3.0 @ibm/plex-mono@2.5.0 > /dev/null
tar xzf fontsource-fraunces-5.3.0.tgz && mv package fraunces
tar xzf ibm-plex-mono-2.5.0.tgz && mv package plexmono

convert() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])
PY
}

mkdir -p "$root/resources/fonts/fraunces" "$root/resources/fonts/plex-mono"
convert fraunces/files/fraunces-latin-400-italic.woff "$root/resources/fonts/fraunces/Fraunces-Italic.ttf"
install -m 644 fraunces/LICENSE "$root/resources/fonts/fraunces/OFL.txt"
convert plexmono/fonts/complete/woff/IBMPlexMono-Regular.woff "$root/resources/fonts/plex-mono/IBMPlexMono-Regular.ttf"
convert plexmono/fonts/complete/woff/IBMPlexMono-SemiBold.woff "$root/resources/fonts/plex-mono/IBMPlexMono-SemiBold.ttf"
install -m 644 plexmono/LICENSE.txt "$root/resources/fonts/plex-mono/OFL.txt"
