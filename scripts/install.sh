#!/usr/bin/env bash
# Installs the dependencies, builds every product for release and installs the plug-ins for the
# current user: VST3 into ~/.vst3, LV2 into ~/.lv2, the standalone apps into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASKEREL_ASSERTIONS=OFF -DCASKEREL_TESTS=OFF
cmake --build build-release --parallel "$(nproc)"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
shopt -s nullglob
installed=0
for artefacts in build-release/*/*_artefacts/Release; do
    for bundle in "$artefacts"/VST3/*.vst3; do
        rm -rf "$HOME/.vst3/$(basename "$bundle")"
        cp -R "$bundle" "$HOME/.vst3/"
        installed=$((installed + 1))
    done
    for bundle in "$artefacts"/LV2/*.lv2; do
        rm -rf "$HOME/.lv2/$(basename "$bundle")"
        cp -R "$bundle" "$HOME/.lv2/"
    done
    for app in "$artefacts"/Standalone/*; do
        [ -f "$app" ] && [ -x "$app" ] && cp "$app" "$HOME/.local/bin/"
    done
done
echo "Installed $installed plug-in(s) into $HOME/.vst3, $HOME/.lv2 and $HOME/.local/bin"
