#!/usr/bin/env bash
# Builds every product and test executable (assertions on) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASKEREL_ASSERTIONS=ON -DCASKEREL_TESTS=ON
cmake --build build --parallel "$jobs"

# Editor tests paint headless, but a few need a display: give them a virtual one.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
