#include "platform/report/render.h"

#include "platform/report/pdf_text_map.h"
#include "platform/report/text_font.h"

#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/runtime_error.h"

#include <QFileInfo>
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

// The pages of a report, handed over in turn.
struct Pages {
    QString caption;
    QSize paper;
    std::function<void(const std::function<void(const Page &)> &)> each;
};

Pages AllOf(const Layout &layout)
{
    return {layout.caption, layout.paper, [&layout](const std::function<void(const Page &)> &take) {
                for (const Page &page : layout.pages)
                    take(page);
            }};
}

Pages AllOf(const LayoutRun &run)
{
    return {run.Caption(), run.Paper(), [&run](const std::function<void(const Page &)> &take) { run.EachPage(take); }};
}

QPageLayout PageLayout(const QSize &paper)
{
    const bool landscape = paper.width() > paper.height();
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}

// Paints every page, the painter already begun on `device`.
void PaintAll(QPainter &painter, QPagedPaintDevice &device, const Pages &pages, double scale)
{
    painter.scale(scale, scale);
    bool first = true;
    pages.each([&](const Page &page) {
        if (!first)
            device.newPage();
        first = false;
        PaintPage(painter, page);
    });
    painter.end();
}

void WritePdf(const Pages &pages, const QString &path)
{
    const auto accessError = [&](const QString &reason) {
        QString text = QStringLiteral("Path/File access error: '%1'").arg(path);
        if (!reason.isEmpty())
            text += QStringLiteral(" (%1)").arg(reason);
        return core::RuntimeError(errors::FileAccess, text);
    };
    // What an export killed while it wrote left in the folder goes first.
    const QFileInfo file(path);
    const core::FolderRun run(file.absolutePath(),
                              [&](const QString &name) { return core::TemporaryTarget(name) == file.fileName(); });
    // Written as it is made, owner-only: a report holds the visitors' data,
    // and a year's report is too long to hold in memory.
    const core::FileResult written = core::WriteFileAsMade(
        path,
        [&](QIODevice &pdf) {
            {
                QPdfWriter writer(&pdf);
                writer.setResolution(int(TwipsPerInch));
                writer.setPageLayout(PageLayout(pages.paper));
                writer.setTitle(pages.caption);
                QPainter painter;
                if (!painter.begin(&writer))
                    throw accessError(QString());
                PaintAll(painter, writer, pages, 1.0);
            }
            return UnifyRadicals(pdf);
        },
        OwnerOnly);
    if (!written)
        throw accessError(written.Message());
}

void PrintPages(const Pages &pages, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(PageLayout(pages.paper));
    printer.setDocName(pages.caption);
    QPainter painter;
    if (!painter.begin(&printer))
        throw core::RuntimeError(errors::PrinterError, QStringLiteral("Printer error"));
    PaintAll(painter, printer, pages, printer.resolution() / TwipsPerInch);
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

void ExportPdf(const Layout &layout, const QString &path) { WritePdf(AllOf(layout), path); }

void ExportPdf(const LayoutRun &run, const QString &path) { WritePdf(AllOf(run), path); }

void Print(const Layout &layout, QPrinter &printer) { PrintPages(AllOf(layout), printer); }

void Print(const LayoutRun &run, QPrinter &printer) { PrintPages(AllOf(run), printer); }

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
