#!/usr/bin/env bash
# Refreshes assets/flags/ from the public-domain flag renders of the npm
# package svg-country-flags (100 px wide PNGs, ISO 3166 names).
#
# One image per lower-case country group code of tools/countries/rows.tsv,
# except the language and region groups that show icon badges, plus the
# names the language lists use ("gb", "la"). "ar" shows Argentina. Group
# codes that differ from ISO are copies of the ISO image. "afr" and "asia"
# have no flag and show the code tile.
#
# Usage: tools/flags/update_flags.sh   (needs npm and network access to the
# npm registry; the images are committed, the build does not run this)
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="$ROOT/assets/flags"
VERSION="1.2.10"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK" && npm install --silent --no-audit --no-fund --no-save "svg-country-flags@$VERSION" >/dev/null)
SRC="$WORK/node_modules/svg-country-flags/png100px"

declare -A ISO_OF=([uk]=gb [lao]=la [atg]=ag [fsm]=fm [tuv]=tv)
SKIP=" ar en lat exyu ku wi fl ag afr asia "

names=(ar gb la)
while IFS=$'\t' read -r code _rest; do
  [[ -z "$code" || "$code" == \#* ]] && continue
  lc="$(echo "$code" | tr 'A-Z' 'a-z')"
  [[ "$SKIP" == *" $lc "* ]] && continue
  names+=("$lc")
done < "$ROOT/tools/countries/rows.tsv"

rm -f "$OUT"/*.png
mkdir -p "$OUT"
missing=()
for n in "${names[@]}"; do
  iso="${ISO_OF[$n]:-$n}"
  if [[ -f "$SRC/$iso.png" ]]; then
    cp "$SRC/$iso.png" "$OUT/$n.png"
  else
    missing+=("$n")
  fi
done
echo "flags: $(ls "$OUT"/*.png | wc -l) images in assets/flags"
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "flags: no image for: ${missing[*]}" >&2
  exit 1
fi
