#pragma once

#include <QRect>
#include <QString>
#include <deque>
#include <list>

// Ownership: a Design is a value that owns its sections, and a Section owns
// its controls. The references that AddSection, AddLabel, Sections(),
// Controls() and the others hand out stay valid as long as their design,
// however many sections or controls are added later (sections sit in a list,
// controls in a deque: neither moves an element when it grows); assigning a
// whole section replaces its controls. A copy of a design owns copies of
// every section and control. The data source is borrowed: whoever sets it
// keeps it alive while the design is laid out or shown.

namespace report {

class DataSource;

// Error numbers the run time raises (as core::RuntimeError).
namespace errors {
inline constexpr long SubscriptOutOfRange = 9; // no section or control of that name
inline constexpr long ItemNotFound = 3265;     // a data field names no column of the rows
inline constexpr long FileAccess = 75;         // an export file that cannot be written
inline constexpr long PrinterError = 482;      // a printer that cannot be started
} // namespace errors

struct Font {
    QString family = QStringLiteral("Arial");
    double points = 8.25;
    bool bold = false;
};

enum class Align { Left, Center, Right };

// One control of a section. Positions are twips from the section's top left.
class Control {
public:
    enum class Kind { Label, TextBox, Line, Shape };

    Control(Kind kind, const QString &name, const QRect &rect) : kind_(kind), name_(name), rect_(rect) {}

    Kind kind() const { return kind_; }
    const QString &Name() const { return name_; }
    const QRect &Rect() const { return rect_; }

    // Labels: the fixed text, which may hold the page codes (see value_format.h).
    const QString &Caption() const { return caption_; }
    Control &SetCaption(const QString &caption)
    {
        caption_ = caption;
        return *this;
    }

    // Text boxes: the column they print, and the format of its value ("" = the
    // value's default text form).
    const QString &DataField() const { return dataField_; }
    Control &SetDataField(const QString &field)
    {
        dataField_ = field;
        return *this;
    }
    const QString &DataFormat() const { return dataFormat_; }
    Control &SetDataFormat(const QString &format)
    {
        dataFormat_ = format;
        return *this;
    }

    const Font &font() const { return font_; }
    Control &SetFont(double points, bool bold);
    Align align() const { return align_; }
    Control &SetAlign(Align align)
    {
        align_ = align;
        return *this;
    }
    // A growing label or text box wraps its text onto further lines and makes
    // its section taller. Any text whose box it does not fit (a word wider
    // than a growing box, a line longer than a box that neither grows nor
    // shrinks) prints in a smaller font, down to SmallestPoints (layout.h);
    // below that a growing box breaks the word and any other box cuts the
    // text with an ellipsis.
    bool CanGrow() const { return canGrow_; }
    Control &SetCanGrow(bool grow)
    {
        canGrow_ = grow;
        return *this;
    }
    // A box whose height is fixed (a printed form) keeps its text within
    // it: text that does not fit prints in a smaller font, wrapped within
    // the box between words, and is cut as above below the smallest.
    bool ShrinkToFit() const { return shrinkToFit_; }
    Control &SetShrinkToFit(bool shrink)
    {
        shrinkToFit_ = shrink;
        return *this;
    }
    // An opaque text box that prints text hides the labels and text boxes of
    // its section that it covers wholly: they print nothing. Empty, it hides
    // nothing, so one field can stand over another that it replaces.
    bool Opaque() const { return opaque_; }
    Control &SetOpaque(bool opaque)
    {
        opaque_ = opaque;
        return *this;
    }

private:
    Kind kind_;
    QString name_;
    QRect rect_;
    QString caption_;
    QString dataField_;
    QString dataFormat_;
    Font font_;
    Align align_ = Align::Left;
    bool canGrow_ = false;
    bool shrinkToFit_ = false;
    bool opaque_ = false;
};

// A band of the report. Kinds are printed in the order of this enumeration:
// the report header once, the page header atop every page, per master row of a
// two-level design its group header, its detail rows and its group footer,
// the page footer at the foot of every page, the report footer once at the end.
class Section {
public:
    enum class Kind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

    Section(Kind kind, const QString &name, int height) : kind_(kind), name_(name), height_(height) {}

    Kind kind() const { return kind_; }
    const QString &Name() const { return name_; }
    int Height() const { return height_; }
    // Every control of the section, in the order they were added: the
    // order they print in.
    const std::deque<Control> &ControlsInOrder() const { return controls_; }

    // The control named `name` in any letter case; raises SubscriptOutOfRange.
    Control &Controls(const QString &name);

    Control &AddLabel(const QString &name, const QString &caption, const QRect &rect);
    Control &AddTextBox(const QString &name, const QRect &rect, const QString &dataField = {});
    // A line from the rect's top left to its bottom right (height 0: horizontal).
    Control &AddLine(const QString &name, const QRect &rect);
    Control &AddShape(const QString &name, const QRect &rect);

private:
    friend class Design;

    Kind kind_;
    QString name_;
    int height_;
    std::deque<Control> controls_;
};

// Paper and margins in twips; A4 portrait unless set otherwise.
struct PageSetup {
    static constexpr int A4Short = 11906;
    static constexpr int A4Long = 16838;
    bool landscape = false;
    int leftMargin = 288, topMargin = 576, rightMargin = 288, bottomMargin = 576;

    int Width() const { return landscape ? A4Long : A4Short; }
    int Height() const { return landscape ? A4Short : A4Long; }
};

// A report design: its caption (the preview's title), page setup, sections
// and the rows it prints. Copy a design to get a new instance.
class Design {
public:
    explicit Design(const QString &caption) : caption_(caption) {}

    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }
    PageSetup &page() { return page_; }
    const PageSetup &page() const { return page_; }

    // Adds a section of `kind`; sections keep the printing order of their kinds.
    Section &AddSection(Section::Kind kind, const QString &name, int height);
    const std::list<Section> &AllSections() const { return sections_; }
    // The first section of `kind`, or nullptr.
    const Section *Find(Section::Kind kind) const;

    // The section named `name` in any letter case; raises SubscriptOutOfRange.
    Section &Sections(const QString &name);
    // The label or text box named `name` in any section; raises SubscriptOutOfRange.
    Control &Label(const QString &name);
    Control &TextBox(const QString &name);

    // The rows to print. No source prints the report without rows.
    const DataSource *dataSource() const { return source_; }
    void SetDataSource(const DataSource *source) { source_ = source; }

    // In a two-level design, the name of the detail level: the group sections
    // print once per row of the data source and the detail once per row of that
    // row's child level. Empty: the detail prints once per row of the source.
    const QString &DetailMember() const { return detailMember_; }
    void SetDetailMember(const QString &member) { detailMember_ = member; }

    // The name of the data source command whose rows the design prints (its
    // data member), for the caller that runs that command and hands over the
    // rows; the run time itself reads only dataSource().
    const QString &DataMember() const { return dataMember_; }
    void SetDataMember(const QString &member) { dataMember_ = member; }

private:
    Control &FindControl(const QString &name, Control::Kind kind);

    QString caption_;
    PageSetup page_;
    std::list<Section> sections_;
    const DataSource *source_ = nullptr;
    QString detailMember_;
    QString dataMember_;
};

} // namespace report
