#!/usr/bin/env bash
# Installs only what building needs (when missing), builds the tool and runs
# it on the example help sources, then shows the INDEX.TXT it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
cmake --preset tool >/dev/null
cmake --build --preset tool --target bruntel

run=build/example
rm -rf "$run"
mkdir -p "$run"
cp examples/*.hlp "$run/"
(cd "$run" && ../tool/bruntel 100 '*.HLP')

echo "INDEX.TXT written to $(cd "$run" && pwd)/INDEX.TXT (^B marks a link, lines end in CR LF):"
echo
sed -e 's/\x02/^B/g' -e 's/\r$//' "$run/INDEX.TXT"
