#pragma once

#include "platform/report/layout.h"

#include <QImage>

class QPainter;
class QPrinter;

// Ownership: these functions borrow the layout or run, painter and printer
// for the call only and keep nothing.

namespace report {

// Paints `page` with `painter`, whose coordinates are twips from the paper's
// top left corner.
void PaintPage(QPainter &painter, const Page &page);

// Writes every page of `layout` to a PDF file at `path`, replacing it whole;
// the file is its owner's only, whatever the umask. What an export killed
// while it wrote there left is removed first. Raises core::RuntimeError
// FileAccess when the file cannot be written.
void ExportPdf(const Layout &layout, const QString &path);
// The same from a finished run, its pages laid out again one at a time.
void ExportPdf(const LayoutRun &run, const QString &path);

// Prints every page of `layout` on `printer`, set to the layout's paper.
// Raises core::RuntimeError PrinterError when the printer does not start.
void Print(const Layout &layout, QPrinter &printer);
// The same from a finished run, its pages laid out again one at a time.
void Print(const LayoutRun &run, QPrinter &printer);

// Page `index` of `layout` as a white picture, `zoom` 1.0 being its size on a
// 96 dpi screen.
QImage RenderPage(const Layout &layout, int index, double zoom);
// `page` on paper of `paper` twips, drawn the same way.
QImage RenderPage(const Page &page, const QSize &paper, double zoom);

} // namespace report
