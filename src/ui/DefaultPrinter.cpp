/*
 * Prints one job on the system's default printer without a dialog. The caller's paint function
 * draws the pages, and each failure is turned into a message.
 */
#include "ui/DefaultPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

QString printOnDefaultPrinter(const QString& jobName, const PaintPages& paint)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("No printer is installed.");
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(jobName);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer %1 cannot be opened.").arg(info.printerName());
    const QString error = paint(printer, painter);
    // A painting error abandons the job through abort before the painter ends.
    if (!error.isEmpty())
        printer.abort();
    painter.end();
    // The printer's error state is checked only when painting succeeded, so the painting's own
    // message takes precedence.
    if (error.isEmpty() && printer.printerState() == QPrinter::Error)
        return QStringLiteral("The printer %1 reported an error.").arg(info.printerName());
    return error;

}
