/*
 * Builds a report design and finds its parts by name. Sections go into a list sorted by kind and
 * controls are appended to their section's deque; the Add functions return a reference to the
 * stored element, so setters can be chained on it. Lookups by name are linear, ignore letter case
 * and return the first match, or throw through one shared helper.
 */
#include "platform/report/design.h"

#include "platform/core/runtime_error.h"

#include <algorithm>

namespace report {

namespace {

// Being noreturn, it lets the lookups below end without a return value.
[[noreturn]] void NotFound(const QString &name)
{
    throw core::RuntimeError(errors::SubscriptOutOfRange, QStringLiteral("Subscript out of range: '%1'").arg(name));
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

Control &Control::SetFont(double points, bool bold)
{
    font_.points = points;
    font_.bold = bold;
    return *this;
}

Control &Section::Controls(const QString &name)
{
    for (Control &c : controls_) {
        if (SameName(c.Name(), name))
            return c;
    }
    NotFound(name);
}

Control &Section::AddLabel(const QString &name, const QString &caption, const QRect &rect)
{
    return controls_.emplace_back(Control::Kind::Label, name, rect).SetCaption(caption);
}

Control &Section::AddTextBox(const QString &name, const QRect &rect, const QString &dataField)
{
    return controls_.emplace_back(Control::Kind::TextBox, name, rect).SetDataField(dataField);
}

Control &Section::AddLine(const QString &name, const QRect &rect)
{
    return controls_.emplace_back(Control::Kind::Line, name, rect);
}

Control &Section::AddShape(const QString &name, const QRect &rect)
{
    return controls_.emplace_back(Control::Kind::Shape, name, rect);
}

Section &Design::AddSection(Section::Kind kind, const QString &name, int height)
{
    // The first section of a later kind marks the spot, so equal kinds keep the order they were
    // added in. With PageHeader and Detail present, a GroupHeader goes before Detail, and a second
    // GroupHeader lands between the first and Detail.
    const auto at = std::upper_bound(sections_.begin(), sections_.end(), kind,
                                     [](Section::Kind k, const Section &s) { return k < s.kind(); });
    return *sections_.emplace(at, kind, name, height);
}

const Section *Design::Find(Section::Kind kind) const
{
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [kind](const Section &s) { return s.kind() == kind; });
    return it == sections_.end() ? nullptr : &*it;
}

Section &Design::Sections(const QString &name)
{
    for (Section &s : sections_) {
        if (SameName(s.Name(), name))
            return s;
    }
    NotFound(name);
}

Control &Design::Label(const QString &name) { return FindControl(name, Control::Kind::Label); }

Control &Design::TextBox(const QString &name) { return FindControl(name, Control::Kind::TextBox); }

Control &Design::FindControl(const QString &name, Control::Kind kind)
{
    for (Section &s : sections_) {
        for (Control &c : s.controls_) {
            // Kind is compared too, so a label and a text box may share a name and each is still
            // found.
            if (c.kind() == kind && SameName(c.Name(), name))
                return c;
        }
    }
    NotFound(name);
}

} // namespace report
