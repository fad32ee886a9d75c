#!/usr/bin/env bash
# Refreshes translations/varnaline_en.ts from the texts in src/ (tr() and
# QCoreApplication::translate): new texts come in unfinished, texts gone from the sources are
# dropped, existing translations are kept. Then fill in each unfinished entry's <translation>
# (Qt Linguist, or by hand, removing type="unfinished"); ui.tst_translations fails until every
# text has its English.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || { echo "lupdate not found: install qt6-l10n-tools (scripts/setup.sh)" >&2; exit 1; }
# No source locations: the file then changes only when texts change, which keeps merges clean.
"$lupdate" -silent -locations none -no-obsolete -source-language zh_CN -target-language en_US \
    src -ts translations/varnaline_en.ts
unfinished=$(grep -c 'type="unfinished"' translations/varnaline_en.ts || true)
echo "translations/varnaline_en.ts: $unfinished text(s) without a finished English translation"
