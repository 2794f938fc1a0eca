#pragma once

// The frame the desk's report listings are built on: their five sections,
// the page header's texts (title, sub-title), its top line of print date,
// time and page number, and its columns, a caption above and a field under
// it. Everything is placed in twips within its section, as the designs give
// it; the designs keep their own names for sections and controls.

#include "platform/report/design.h"

#include <QRect>
#include <QString>

#include <span>
#include <vector>

namespace desk {

// The sizes of Arial the reports print in.
inline constexpr double ReportRegular = 8.25;
inline constexpr double ReportBold = 9.75;
inline constexpr double ReportLarge = 12;

// The names of a design's five sections, top to bottom.
struct ReportSectionNames {
    QString reportHeader, pageHeader, details, pageFooter, reportFooter;
};
// As the option windows' designs (and most others) number them.
inline const ReportSectionNames NumberedSections{QStringLiteral("Section4"), QStringLiteral("Section2"),
                                                 QStringLiteral("Details"), QStringLiteral("Section3"),
                                                 QStringLiteral("Section5")};
// As the designs that name each section by its kind.
inline const ReportSectionNames KindSections{QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"),
                                             QStringLiteral("Details"), QStringLiteral("PageFooter"),
                                             QStringLiteral("ReportFooter")};

// The sections' names and heights in twips; the report header and the page
// footer have none unless given.
struct ReportSections {
    ReportSectionNames names;
    int pageHeader;
    int details;
    int reportHeader = 0;
    int pageFooter = 0;
};

// A design of that caption with its five sections, empty; the report footer
// has no height. Group sections added later take their place between.
report::Design NewReportDesign(const QString &caption, const ReportSections &sections);

// A fixed text of a page header: the title, the sub-title.
struct HeaderText {
    QString name;
    QString text;
    QRect rect;
    double points = ReportRegular;
    bool bold = true;
    report::Align align = report::Align::Left;
};
report::Control &AddHeaderText(report::Section &header, const HeaderText &text);

// The top line of a page header: the date caption, then the current date
// and the current time (the run time's "%d" and "%T"), and at the right
// "Page:" and the page number ("%p"). Each label is a span of the line.
struct LineSpan {
    int left, width;
};
// The labels' names; by default those most designs give them.
struct DateAndPageNames {
    QString caption = QStringLiteral("lblDateCaption");
    QString date = QStringLiteral("lblDate");
    QString time = QStringLiteral("lblTime");
    QString page = QStringLiteral("lblpage");
    QString number = QStringLiteral("lblPageNumber");
};

struct DateAndPageLine {
    QString dateCaption; // "Print Date:", "Date Print:" or "Date:"
    int top;
    LineSpan caption, date, time, page, number; // time.width 0: the time prints after the date, in its label
    bool boldCaptions = true;                   // the date caption and "Page:"
    DateAndPageNames names = {};
};
void AddDateAndPage(report::Section &header, const DateAndPageLine &line);

// A column of a report: its caption in a header section and its field in
// the details. A field of a column name prints that column; one without is
// bound by the window before each run.
struct ReportColumn {
    QString captionName; // "": the column has no caption of its own
    QString caption;
    QRect captionRect;
    QString field;
    QRect fieldRect;
    QString format = {}; // of the field's value; "": as stored
    bool grows = true;   // a value too long for its field wraps and makes the row taller
    QString column = {};
    report::Align align = report::Align::Left;
};

struct CaptionStyle {
    double points = ReportRegular;
    bool bold = false;
    bool grows = false; // a caption too long for its place wraps
};

// A column of a listing of one line a row, as a table gives it: the field
// stands under its caption, as wide (a few twips off it in some designs),
// and prints its data column in its format.
struct LineColumn {
    const char *captionName, *caption, *field;
    int left, fieldLeft, width;
    const char *column, *format;
};
// Where the captions and the fields of such a listing stand, in their sections.
struct LineRow {
    int captionTop, captionHeight, fieldTop, fieldHeight;
};
std::vector<ReportColumn> LineColumns(std::span<const LineColumn> columns, const LineRow &row);

// Adds each column's caption to captions and its field to fields, in order.
void AddColumns(report::Section &captions, report::Section &fields, const std::vector<ReportColumn> &columns,
                const CaptionStyle &style);

} // namespace desk
