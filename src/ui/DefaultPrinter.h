#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// What a printout paints: handed the printer and a painter active on it; "" or why it stopped.
using PaintPages = std::function<QString(QPagedPaintDevice& device, QPainter& painter)>;

// Prints on the system's default printer, the whole sheet being the page, without a dialog. "" when the job went
// to the printer; "No printer is installed." when there is none; else the printer's or the painting's error, the
// job then being abandoned. User-interface thread.
QString printOnDefaultPrinter(const QString& jobName, const PaintPages& paint);
