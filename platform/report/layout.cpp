#include "platform/report/layout.h"

#include "platform/report/data_source.h"
#include "platform/report/text_font.h"
#include "platform/report/value_format.h"

#include "platform/core/runtime_error.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

namespace {

[[noreturn]] void ThrowItemNotFound(const QString &name)
{
    throw core::RuntimeError(errors::ItemNotFound,
                             QStringLiteral("Item cannot be found in the collection corresponding to the "
                                            "requested name or ordinal: '%1'")
                                 .arg(name));
}

// A section filled from one row: its items relative to the band's top left.
struct Band {
    std::vector<Item> items;
    int height = 0;
};

QString FieldText(const Control &c, const DataSource *rows, int row)
{
    if (c.DataField().isEmpty() || !rows)
        return {};
    const int column = rows->ColumnIndex(c.DataField());
    if (column < 0)
        ThrowItemNotFound(c.DataField());
    return FormatValue(rows->ValueAt(row, column), c.DataFormat());
}

// The controls of a band that start below a grown control move down with it,
// so that a wrapped text never covers the row under it; controls beside it
// stay. A control moves by the most that any control ending above its top
// grew and moved.
void PushDown(std::vector<Item> &items, const std::vector<int> &growth, const Section &s, Band &band)
{
    const auto &controls = s.ControlsInOrder();
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return controls[a].Rect().top() < controls[b].Rect().top(); });
    std::vector<int> shift(items.size(), 0);
    int deepest = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const QRect &designed = controls[i].Rect();
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            const QRect &above = controls[j].Rect();
            if (above.top() + above.height() <= designed.top())
                shift[i] = std::max(shift[i], shift[j] + growth[j]);
        }
        items[i].rect.translate(0, shift[i]);
        deepest = std::max(deepest, shift[i] + growth[i]);
    }
    band.height = s.Height() + deepest;
}

// An opaque field that prints text hides the texts it wholly covers.
void HideCovered(std::vector<Item> &items, const Section &s)
{
    const auto &controls = s.ControlsInOrder();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!controls[i].Opaque() || items[i].text.isEmpty())
            continue;
        for (size_t j = 0; j < items.size(); ++j) {
            if (j != i && items[j].kind != Control::Kind::Line && items[j].kind != Control::Kind::Shape &&
                controls[i].Rect().contains(controls[j].Rect()))
                items[j].text.clear();
        }
    }
}

// Whether texts fit a box, measured as the layout measures them.
struct Fitting {
    const TextMeasure &measure;
    int width, height;
    bool grows, fixed;

    int OneLine(const Font &font) const { return measure(QStringLiteral("X"), font, Unbounded); }

    // Whether the text fits its box in `font`: a growing box when no word of
    // it is wider than the box, a fixed one when it also keeps within the
    // box's height, and any other box when each of its lines stands on one.
    bool In(const Font &font, const QString &candidate) const
    {
        const int line = OneLine(font);
        if (!grows && !fixed) {
            if (!candidate.contains(u'\n'))
                return measure(candidate, font, width) <= line;
            const QStringList lines = candidate.split(u'\n');
            return std::all_of(lines.begin(), lines.end(),
                               [&](const QString &l) { return measure(l, font, width) <= line; });
        }
        const int needed = measure(candidate, font, width);
        if (needed <= line)
            return true;
        if (fixed && needed > height)
            return false;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString &word : candidate.split(blanks, Qt::SkipEmptyParts)) {
            if (measure(word, font, width) > line)
                return false;
        }
        return true;
    }

    static constexpr int Unbounded = 1 << 24;
};

// A text that does not fit its box takes a smaller font, down to the
// smallest that is read on paper. Below it, a growing box wraps it (inside a
// word only where the word alone is wider than the box); any other box cuts
// it where it fits and shows the cut with an ellipsis.
void FitText(Item &item, const Control &c, const TextMeasure &measure)
{
    constexpr double Step = 0.25;
    if (item.text.isEmpty())
        return;
    const Fitting fitting{measure, item.rect.width(), item.rect.height(), c.CanGrow(), c.ShrinkToFit()};
    item.wrap = item.wrap || c.ShrinkToFit();
    if (fitting.In(item.font, item.text))
        return;
    while (item.font.points - Step >= SmallestPoints - 1e-9) {
        item.font.points -= Step;
        if (fitting.In(item.font, item.text))
            return;
    }
    if (c.CanGrow())
        return;
    // The longest start of the text that fits with the ellipsis after it.
    const QString ellipsis(QChar(0x2026));
    qsizetype fits = 0, over = item.text.size();
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        if (fitting.In(item.font, item.text.left(mid) + ellipsis))
            fits = mid;
        else
            over = mid;
    }
    if (fits > 0 && item.text.at(fits - 1).isHighSurrogate())
        --fits;
    item.text = item.text.left(fits).trimmed() + ellipsis;
}

Band Fill(const Section &s, const DataSource *rows, int row, const TextMeasure &measure)
{
    Band band{{}, s.Height()};
    bool opaque = false;
    for (const Control &c : s.ControlsInOrder()) {
        Item item{c.kind(), c.Name(), {}, c.Rect(), c.font(), c.align(), c.CanGrow()};
        if (c.kind() == Control::Kind::Label)
            item.text = c.Caption();
        else if (c.kind() == Control::Kind::TextBox)
            item.text = FieldText(c, rows, row);
        opaque = opaque || c.Opaque();
        band.items.push_back(std::move(item));
    }
    if (opaque)
        HideCovered(band.items, s);
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Control::Kind kind = band.items[i].kind;
        if (kind == Control::Kind::Label || kind == Control::Kind::TextBox)
            FitText(band.items[i], s.ControlsInOrder()[i], measure);
    }
    std::vector<int> growth(band.items.size(), 0);
    bool grown = false;
    for (size_t i = 0; i < band.items.size(); ++i) {
        Item &item = band.items[i];
        if (!item.wrap || item.text.isEmpty())
            continue;
        const int needed = measure(item.text, item.font, item.rect.width());
        item.onLines = needed > measure(QStringLiteral("X"), item.font, Fitting::Unbounded);
        if (s.ControlsInOrder()[i].CanGrow() && needed > item.rect.height()) {
            growth[i] = needed - item.rect.height();
            item.rect.setHeight(needed);
            grown = true;
        }
    }
    if (grown)
        PushDown(band.items, growth, s, band);
    return band;
}

// The heights measured so far, so that a text printed again in the same font
// and width (a heading on every group, a description on many lines) is
// measured once. Bounded: it starts afresh past MemoLimit texts.
class MeasureMemo {
public:
    explicit MeasureMemo(TextMeasure measure) : measure_(std::move(measure)) {}

    int operator()(const QString &text, const Font &font, int width)
    {
        if (memo_.size() > MemoLimit)
            memo_.clear();
        const Key key{text, font.family, font.points, font.bold, width};
        const auto found = memo_.constFind(key);
        if (found != memo_.constEnd())
            return *found;
        const int height = measure_(text, font, width);
        memo_.insert(key, height);
        return height;
    }

private:
    static constexpr qsizetype MemoLimit = 20000;
    struct Key {
        QString text, family;
        double points;
        bool bold;
        int width;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &k, size_t seed)
    {
        return qHashMulti(seed, k.text, k.family, k.points, k.bold, k.width);
    }

    const TextMeasure measure_;
    QHash<Key, int> memo_;
};

// Fills in the page codes of the labels of a page.
void FillCodes(Page &page, const PageContext &context)
{
    for (Item &item : page.items) {
        if (item.kind == Control::Kind::Label && HasPageCodes(item.text))
            item.text = ExpandPageCodes(item.text, context);
    }
}

} // namespace

// Where a layout stands in the report's bands: the report header (row -1),
// a row of the data source (in a two-level report, its group header at part
// 0, its lines from part 1, its group footer after them), or the report
// footer (row == the row count). A page is laid out again from where it
// starts, so a run keeps one of these a page and no page.
struct Cursor {
    int row = -1;
    int part = 0;
};

class LayoutRun::Paginator {
public:
    // keep: whether the pages' items are kept, or only where each page starts.
    Paginator(const Design &design, const QDateTime &now, TextMeasure measure, bool keep, Cursor from = {})
        : design_(design),
          now_(now),
          memo_(std::move(measure)),
          measure_([this](const QString &text, const Font &font, int width) { return memo_(text, font, width); }),
          rows_(design.dataSource()),
          count_(rows_ ? rows_->RowCount() : 0),
          keep_(keep),
          cursor_(from)
    {
        out_.caption = design.Caption();
        out_.paper = {design.page().Width(), design.page().Height()};
    }

    // Lays out up to `rows` more rows: the report header before the first,
    // the report footer and, when pages are kept, their page codes after the last.
    bool Advance(int rows)
    {
        if (done_)
            return true;
        if (starts_.empty()) {
            OpenPage();
            Step();
        }
        const int end = rows < count_ - cursor_.row ? cursor_.row + rows : count_;
        while (cursor_.row < end)
            Step();
        if (cursor_.row == count_) {
            Step();
            ClosePage();
            if (keep_)
                ExpandCodes();
            done_ = true;
        }
        return done_;
    }

    // Lays out the one page that starts at the cursor given, as far as it goes.
    Page OnePage()
    {
        OpenPage();
        while (out_.pages.size() == 1 && cursor_.row <= count_)
            Step();
        if (out_.pages.size() == 1)
            ClosePage();
        return std::move(out_.pages.front());
    }

    // Lays out every page from the first, handing each over once complete.
    void EachPage(const std::function<void(Page &)> &take)
    {
        OpenPage();
        while (cursor_.row <= count_) {
            Step();
            if (out_.pages.size() > 1) {
                take(out_.pages.front());
                out_.pages.erase(out_.pages.begin());
            }
        }
        ClosePage();
        take(out_.pages.front());
    }

    bool Done() const { return done_; }
    int RowsDone() const { return std::clamp(cursor_.row, 0, count_); }
    int RowCount() const { return count_; }
    const QDateTime &Now() const { return now_; }
    const std::vector<Cursor> &Starts() const { return starts_; }
    const Layout &Pages() const { return out_; }
    Layout Take() { return std::move(out_); }

private:
    // Prints the band at the cursor and moves the cursor past it.
    void Step()
    {
        const int r = cursor_.row;
        if (r < 0) {
            Print(design_.Find(Section::Kind::ReportHeader), nullptr, 0);
            cursor_ = {0, 0};
            return;
        }
        if (r == count_) {
            Print(design_.Find(Section::Kind::ReportFooter), nullptr, 0);
            cursor_ = {count_ + 1, 0};
            return;
        }
        const Section *detail = design_.Find(Section::Kind::Detail);
        const QString &member = design_.DetailMember();
        if (member.isEmpty()) {
            Print(detail, rows_, r);
            cursor_ = {r + 1, 0};
            return;
        }
        const Section *groupFooter = design_.Find(Section::Kind::GroupFooter);
        const DataSource *lines = rows_->Child(r, member);
        if (!lines)
            ThrowItemNotFound(member);
        const int part = cursor_.part;
        if (part == 0) {
            // A group header never stands alone at a page foot: it goes
            // where its first line (or, with none, its footer) fits under it.
            const int next = lines->RowCount() > 0 ? Height(detail, lines, 0) : Height(groupFooter, rows_, r);
            Print(design_.Find(Section::Kind::GroupHeader), rows_, r, next);
        } else if (part <= lines->RowCount()) {
            Print(detail, lines, part - 1);
        } else {
            Print(groupFooter, rows_, r);
            cursor_ = {r + 1, 0};
            return;
        }
        cursor_.part = part + 1;
    }

    int Height(const Section *s, const DataSource *rows, int row) const
    {
        return s ? Fill(*s, rows, row, measure_).height : 0;
    }

    int BodyBottom() const
    {
        const Section *footer = design_.Find(Section::Kind::PageFooter);
        return design_.page().Height() - design_.page().bottomMargin - (footer ? footer->Height() : 0);
    }

    // Prints the band of `s` for `row`, on a new page when it and `keepWith`
    // twips more do not fit below the previous band.
    void Print(const Section *s, const DataSource *rows, int row, int keepWith = 0)
    {
        if (!s)
            return;
        Band band = Fill(*s, rows, row, measure_);
        // A band too tall for an empty page stays where it is, or paging would never end.
        if (hasBody_ && y_ + band.height + keepWith > BodyBottom()) {
            ClosePage();
            OpenPage();
        }
        Place(band, y_);
        y_ += band.height;
        hasBody_ = true;
    }

    void Place(Band &band, int top)
    {
        if (!keep_)
            return;
        auto &items = out_.pages.back().items;
        for (Item &item : band.items) {
            item.rect.translate(design_.page().leftMargin, top);
            items.push_back(std::move(item));
        }
    }

    // Starts a page with the band at the cursor.
    void OpenPage()
    {
        starts_.push_back(cursor_);
        if (keep_)
            out_.pages.emplace_back();
        y_ = design_.page().topMargin;
        hasBody_ = false;
        if (const Section *header = design_.Find(Section::Kind::PageHeader)) {
            Band band = Fill(*header, nullptr, 0, measure_);
            Place(band, y_);
            y_ += band.height;
        }
    }

    void ClosePage()
    {
        const Section *footer = design_.Find(Section::Kind::PageFooter);
        if (keep_ && footer) {
            Band band = Fill(*footer, nullptr, 0, measure_);
            Place(band, BodyBottom());
        }
    }

    void ExpandCodes()
    {
        PageContext context{now_, 0, int(out_.pages.size())};
        for (Page &page : out_.pages) {
            ++context.page;
            FillCodes(page, context);
        }
    }

    const Design &design_;
    const QDateTime now_;
    MeasureMemo memo_;
    const TextMeasure measure_;
    const DataSource *const rows_;
    const int count_;
    const bool keep_;
    Layout out_;
    std::vector<Cursor> starts_; // where each page starts
    Cursor cursor_;              // the next band to lay out
    bool done_ = false;
    int y_ = 0;
    bool hasBody_ = false;
};

std::vector<const Item *> Page::Named(const QString &name) const
{
    std::vector<const Item *> found;
    for (const Item &item : items) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            found.push_back(&item);
    }
    return found;
}

int MeasureText(const QString &text, const Font &font, int width)
{
    // Most texts of a report share a font or two: their metrics are made once
    // a font change, and a text that fits on its line is not wrapped to see.
    thread_local Font measured;
    thread_local std::optional<QFontMetricsF> metrics;
    if (!metrics || measured.family != font.family || measured.points != font.points || measured.bold != font.bold) {
        metrics.emplace(TwipsFont(font));
        measured = font;
    }
    if (!text.contains(u'\n') && metrics->horizontalAdvance(text) <= width)
        return int(std::ceil(metrics->height()));
    QTextLayout lines(text, TwipsFont(font));
    return WrapLines(lines, Align::Left, width);
}

LayoutRun::LayoutRun(const Design &design, const QDateTime &now, TextMeasure measure)
    : design_(design),
      measure_(std::move(measure)),
      paginator_(std::make_unique<Paginator>(design, now, measure_, false))
{
}

LayoutRun::~LayoutRun() = default;

bool LayoutRun::Advance(int rows) { return paginator_->Advance(rows); }
bool LayoutRun::Done() const { return paginator_->Done(); }
int LayoutRun::RowsDone() const { return paginator_->RowsDone(); }
int LayoutRun::RowCount() const { return paginator_->RowCount(); }
QString LayoutRun::Caption() const { return paginator_->Pages().caption; }
QSize LayoutRun::Paper() const { return paginator_->Pages().paper; }

int LayoutRun::ReadyPages() const
{
    const int pages = int(paginator_->Starts().size());
    return Done() ? pages : std::max(pages - 1, 0);
}

Page LayoutRun::ShownPage(int index) const
{
    Paginator again(design_, paginator_->Now(), measure_, true, paginator_->Starts().at(size_t(index)));
    Page page = again.OnePage();
    FillCodes(page, {paginator_->Now(), index + 1, Done() ? ReadyPages() : 0});
    return page;
}

void LayoutRun::EachPage(const std::function<void(const Page &)> &take) const
{
    Paginator again(design_, paginator_->Now(), measure_, true);
    PageContext context{paginator_->Now(), 0, ReadyPages()};
    again.EachPage([&](Page &page) {
        ++context.page;
        FillCodes(page, context);
        take(page);
    });
}

Layout LayoutRun::Take() const
{
    Layout layout{Caption(), Paper(), {}};
    EachPage([&](const Page &page) { layout.pages.push_back(page); });
    return layout;
}

Layout LayOut(const Design &design, const QDateTime &now, const TextMeasure &measure, const LayoutProgress &progress)
{
    LayoutRun::Paginator run(design, now, measure, true);
    if (!progress) {
        run.Advance(run.RowCount());
        return run.Take();
    }
    while (!run.Done()) {
        // Told before each batch, as far as the rows have come.
        if (run.RowsDone() < run.RowCount())
            progress(run.RowsDone(), run.RowCount());
        run.Advance(ProgressStep);
    }
    progress(run.RowCount(), run.RowCount());
    return run.Take();
}

} // namespace report
