#pragma once

#include "platform/report/design.h"

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Ownership: a Layout is a value that owns its pages and their items, copies
// of the design's texts and positions. LayOut borrows the design, its data
// source and the measure for the call only: the layout outlives them all.

namespace report {

// A control as printed: its text filled in and its rect in twips from the
// paper's top left corner.
struct Item {
    Control::Kind kind;
    QString name;
    QString text;
    QRect rect;
    Font font;
    Align align = Align::Left;
    bool wrap = false;
    // Laid out on more than one line: painted broken where the layout broke it.
    bool onLines = false;
};

struct Page {
    std::vector<Item> items;

    // Every item of this page named `name` (in any letter case), top to bottom.
    std::vector<const Item *> Named(const QString &name) const;
};

struct Layout {
    QString caption;
    QSize paper; // twips
    std::vector<Page> pages;
};

// Told how many rows of the data source are laid out so far, of how many.
using LayoutProgress = std::function<void(int done, int total)>;

// The height in twips that `text` takes in `font` when wrapped to `width` twips.
using TextMeasure = std::function<int(const QString &text, const Font &font, int width)>;
int MeasureText(const QString &text, const Font &font, int width);

// The smallest text a report prints, in points: a text too long for its box
// takes a smaller font down to this, and is then wrapped or cut visibly.
inline constexpr double SmallestPoints = 6;

// A layout made a batch of rows at a time, so that its first pages can be
// shown while the rest is laid out. It lays out as LayOut does and gives the
// same pages, but keeps none: only where each page starts, so that a page is
// laid out again when it is asked for, and a report of any length takes a
// few bytes a page. It borrows the design and its data source while it
// lives; dropping it half way stops the layout.
class LayoutRun {
public:
    LayoutRun(const Design &design, const QDateTime &now, TextMeasure measure = MeasureText);
    ~LayoutRun();
    LayoutRun(const LayoutRun &) = delete;
    LayoutRun &operator=(const LayoutRun &) = delete;

    // Lays out up to `rows` more rows of the data source (the report
    // header comes before the first, the report footer after the last);
    // returns Done(). Raises what LayOut raises, and then is not to be
    // advanced again.
    bool Advance(int rows);
    bool Done() const;
    int RowsDone() const;
    int RowCount() const;
    QString Caption() const;
    QSize Paper() const; // twips

    // The pages that are complete: every one when done, else all but the last.
    int ReadyPages() const;
    // Page `index` of the ready pages as it is shown: its page codes filled
    // in, the total pages ("%P") as "?" while the run is not done.
    Page ShownPage(int index) const;
    // Once done: hands over each page in turn, its page codes filled in; a
    // page lives for its call only.
    void EachPage(const std::function<void(const Page &)> &take) const;
    // Once done: every page at once, as LayOut gives them.
    Layout Take() const;

    class Paginator;

private:
    const Design &design_;
    const TextMeasure measure_;
    std::unique_ptr<Paginator> paginator_;
};

// Lays `design` out over its data source: always at least one page; the page
// header atop and the page footer at the foot of every page; a band that does
// not fit below the previous one starts a new page (a band taller than a page
// is cut). Page codes take `now` and the final page count. Raises
// core::RuntimeError: ItemNotFound for a data field or detail level the rows
// do not have, InvalidProcedureCall for an unknown data format. progress, when
// given, hears of every ProgressStep rows and of the last. The preview lays
// out ProgressStep rows a batch.
inline constexpr int ProgressStep = 1000;
Layout LayOut(const Design &design, const QDateTime &now, const TextMeasure &measure = MeasureText,
              const LayoutProgress &progress = {});

} // namespace report
