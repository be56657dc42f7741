#!/usr/bin/env bash
# scripts/check-layers passes the real tree, and reports each wrong include planted in a copy of it, one file each.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check=$repo/scripts/check-layers
fail=0

if ! out=$("$check" 2>&1); then
    echo "the real tree fails the check:"
    echo "$out"
    fail=1
fi

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo/src" "$copy/src"

# file planted | its include line | whether the check reports it
planted=(
    'core/ops/PlantedLinks.cpp|#include <ui/Links.h>|reported'
    'core/ops/PlantedModMain.cpp|#include <core/modMain.h>|reported'
    'images/ops/PlantedMessageBox.cpp|#include <QtWidgets/QMessageBox>|reported'
    'viewer/ops/PlantedPrinter.h|#include <QPrinter>|reported'
    'platform/PlantedWidget.cpp|#include "QWidget"|reported'
    'platform/PlantedClimb.cpp|#include "platform/../ui/AppContext.h"|reported'
    'images/PlantedClimbHere.cpp|#include "../core/frmMain.h"|reported'
    'refdata/ops/PlantedSpaced.cpp|# include "ui/AppContext.h"|reported'
    'capture/ops/PlantedIndented.cpp|    #include "capture/frmAcquire.h"|reported'
    'viewer/PlantedDcmtk.cpp|#include <dcmtk/dcmdata/dcfilefo.h>|reported'
    'ui/PlantedWindow.cpp|#include "refdata/frmExams.h"|reported'
    'refdata/PlantedOtherWindow.cpp|#include <core/frmMain.h>|reported'
    'core/ops/PlantedMacro.cpp|#include PLANTED_HEADER|reported'
    'core/ops/PlantedFine.cpp|  #  include <QtGui/qaction.h>|passes'
    'platform/PlantedFineDcmtk.cpp|#include <dcmtk/dcmdata/dcfilefo.h>|passes'
    'viewer/PlantedFineWidget.cpp|#include <QtWidgets/QWidget>|passes'
)
for entry in "${planted[@]}"; do
    IFS='|' read -r file line _ <<<"$entry"
    printf '%s\n' "$line" >"$copy/src/$file"
done

out=$("$check" "$copy/src" 2>&1) && status=0 || status=$?
if [ "$status" -ne 1 ]; then
    echo "the check of the planted tree ended with $status, not 1"
    fail=1
fi
for entry in "${planted[@]}"; do
    IFS='|' read -r file line expected <<<"$entry"
    if grep -qF "src/$file:" <<<"$out"; then actual=reported; else actual=passes; fi
    if [ "$actual" != "$expected" ]; then
        echo "src/$file ($line) $actual, expected: $expected"
        fail=1
    fi
done
if [ "$(grep -c . <<<"$out")" -ne "$(printf '%s\n' "${planted[@]}" | grep -c '|reported$')" ]; then
    echo "the check reported more than the planted includes:"
    echo "$out"
    fail=1
fi
exit $fail
