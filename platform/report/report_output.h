#pragma once
// Printer and PDF output of a generated report, through ReportEngine::paintPage.

#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace tavro::report {

class ReportEngine;

// Paints every page (pages from..to, 1-based, 0 = all) on the device; the device's page size
// and orientation are set by the caller. Generates the report first when needed. Returns false
// when painting on the device cannot begin.
bool paintReport(ReportEngine& engine, QPagedPaintDevice& device, int resolution, int fromPage = 0,
                 int toPage = 0);

// Prints through the printer as it is set up.
void printReport(ReportEngine& engine, QPrinter& printer);

// Shows the print dialog, then prints; cancelling the dialog prints nothing. Returns whether it printed.
bool printWithDialog(ReportEngine& engine, QWidget* parent = nullptr);

// Writes the report to a PDF file, replacing an old one only once the new one is complete on disk.
// Returns false when the file cannot be written; `fault` then says why ("cannot write FILE: CAUSE").
bool writePdf(ReportEngine& engine, const QString& fileName, QString* fault = nullptr);

} // namespace tavro::report
