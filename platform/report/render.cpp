#include "platform/report/render.h"

#include "platform/report/text_font.h"

#include "platform/core/file_helpers.h"
#include "platform/core/runtime_error.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>

namespace report {

namespace {

constexpr double TwipsPerInch = 1440;
constexpr double TwipsPerScreenPixel = 15;
constexpr int OwnerOnly = 0600;

Qt::Alignment ToQtAlignment(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

QPageLayout PageLayout(const Layout &layout)
{
    const bool landscape = layout.paper.width() > layout.paper.height();
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}

// Paints every page, the painter already begun on `device`.
void PaintAll(QPainter &painter, QPagedPaintDevice &device, const Layout &layout, double scale)
{
    painter.scale(scale, scale);
    for (size_t i = 0; i < layout.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        PaintPage(painter, layout.pages[i]);
    }
    painter.end();
}

} // namespace

void PaintPage(QPainter &painter, const Page &page)
{
    painter.setPen(QPen(Qt::black, TwipsPerScreenPixel));
    painter.setBrush(Qt::NoBrush);
    // Most items share a font: setting it only when it changes saves much of
    // the cost of a long report.
    const Font *current = nullptr;
    for (const Item &item : page.items) {
        const QRect &r = item.rect;
        switch (item.kind) {
        case Control::Kind::Label:
        case Control::Kind::TextBox:
            if (!current || current->family != item.font.family || current->points != item.font.points ||
                current->bold != item.font.bold) {
                painter.setFont(TwipsFont(item.font));
                current = &item.font;
            }
            // A text that fits on its line is drawn as it is, the cheap way.
            if (item.onLines) {
                // Laid out as the layout measured it, so that it breaks where the band grew.
                QTextLayout lines(item.text, painter.font());
                WrapLines(lines, item.align, r.width());
                lines.draw(&painter, r.topLeft());
            } else {
                // A fitting text is not cut for the device's own rounding.
                painter.drawText(r, int(ToQtAlignment(item.align) | Qt::AlignTop) | (item.wrap ? Qt::TextDontClip : 0),
                                 item.text);
            }
            break;
        case Control::Kind::Line:
            painter.drawLine(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
            break;
        case Control::Kind::Shape: painter.drawRect(r); break;
        }
    }
}

void ExportPdf(const Layout &layout, const QString &path)
{
    const auto accessError = [&] {
        return core::RuntimeError(errors::FileAccess, QStringLiteral("Path/File access error: '%1'").arg(path));
    };
    // Made in memory, then written whole and owner-only: a report holds
    // the visitors' data.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(int(TwipsPerInch));
        writer.setPageLayout(PageLayout(layout));
        writer.setTitle(layout.caption);
        QPainter painter;
        if (!painter.begin(&writer))
            throw accessError();
        PaintAll(painter, writer, layout, 1.0);
    }
    if (!core::WriteFile(path, pdf.data(), OwnerOnly))
        throw accessError();
}

void Print(const Layout &layout, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(PageLayout(layout));
    printer.setDocName(layout.caption);
    QPainter painter;
    if (!painter.begin(&printer))
        throw core::RuntimeError(errors::PrinterError, QStringLiteral("Printer error"));
    PaintAll(painter, printer, layout, printer.resolution() / TwipsPerInch);
}

QImage RenderPage(const Layout &layout, int index, double zoom)
{
    return RenderPage(layout.pages.at(size_t(index)), layout.paper, zoom);
}

QImage RenderPage(const Page &page, const QSize &paper, double zoom)
{
    const double scale = zoom / TwipsPerScreenPixel;
    QImage image((paper * scale).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    PaintPage(painter, page);
    return image;
}

} // namespace report
