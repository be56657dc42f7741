#pragma once

#include <QDateTime>
#include <QString>

class AppContext;
class QWidget;

namespace modGeneral {

// The stamp of captured file names, "yyyy_MM_dd_hh_mm_ss_AM" on the 12-hour clock.
QString TimeStampName();
QString TimeStampName(const QDateTime& at);

// A window's size, position and state under "PACS" / "WindowSize", keyed by its caption.
void RestoreWindowPlacement(AppContext& app, QWidget& window);
void SaveWindowPlacement(AppContext& app, QWidget& window);

}
