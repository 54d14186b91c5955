#!/usr/bin/env bash
# Brings every translations/tessavo_<code>.ts up to date with the texts in the code: new texts come
# in unfinished, texts no longer used go. Then translate the unfinished ones with Qt Linguist
# (docs/translating.md). With a code, starts that language's file: scripts/update-translations.sh fr
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
files=(translations/tessavo_*.ts)
if [ $# -gt 0 ]; then files=("translations/tessavo_$1.ts"); fi
# Tr(context, text) is how our code spells Qt's translate(); locations are left out so that
# moving code does not change the files.
"$lupdate" -silent -extensions cpp,h -tr-function-alias translate+=Tr -locations none -no-obsolete \
  -source-language ja messages cli ui translations -ts "${files[@]}"
