#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Dialog templates as data: what a resource script would say of a dialog or
// a property page, in dialog units. Models and views are both built from
// one template, so the ids, places and first states are written once.
namespace dialogs {

enum class ControlKind {
    Text,       // a static caption
    ValueBox,   // a static caption with a sunken edge
    BlackFrame, // a static black rectangle that only marks a place
    GroupBox,
    PushButton,
    CheckBox,    // checks itself on a click, then reports it
    RadioButton, // checks itself and clears the others of its dialog
    Trackbar,
};

enum class TextAlign { Left, Right, Center };

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Text;
    QString text;
    QRect rect; // dialog units
    bool disabled = false;
    TextAlign align = TextAlign::Left;
    // A trackbar standing upright (its style's TBS_VERT).
    bool vertical = false;
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    QSize size; // dialog units
    QString fontFace;
    int fontPoints = 8;
    std::vector<ControlTemplate> controls;
    // The window's style words (dialogs/window_styles.h): a page made as a
    // child window says WS_CHILD.
    uint32_t style = 0;
    uint32_t exStyle = 0;

    const ControlTemplate *Control(int controlId) const;
};

} // namespace dialogs
