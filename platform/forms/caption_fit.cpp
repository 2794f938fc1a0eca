// The caption check of forms/testing.h: does each caption fit its control?

#include "platform/forms/buttons.h"
#include "platform/forms/caption_wrap.h"
#include "platform/forms/font.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/forms/twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <gtest/gtest.h>
#include <optional>

namespace forms::testing {
namespace {

// What a caption needs and the room its control gives it, in pixels.
struct Room {
    QString caption;
    QSize needed;
    QSize available;
};

Room LabelRoom(const Label &label)
{
    const auto *qlabel = static_cast<const QLabel *>(label.widget());
    const QRect area = qlabel->contentsRect();
    const QFontMetrics metrics = qlabel->fontMetrics();
    const QSize needed =
        label.WordWrap()
            ? metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap, label.Caption()).size()
            : metrics.size(0, label.Caption());
    return Room{label.Caption(), needed, area.size()};
}

// Buttons measure the caption as they show it: wrapped at the width of
// their text area (caption_wrap.h), which they do only once shown.
Room ButtonRoom(const Control &control, const QString &caption)
{
    const auto *button = static_cast<const QAbstractButton *>(control.widget());
    const QRect area = CaptionRect(*button);
    const QFontMetrics metrics = button->fontMetrics();
    return Room{caption, CaptionSize(metrics, WrapCaption(caption, metrics, area.width())), area.size()};
}

Room FrameRoom(const Frame &frame)
{
    const auto *box = static_cast<const QGroupBox *>(frame.widget());
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box->alignment();
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title starts where the style puts it; the frame must reach past it.
    return Room{frame.Caption(), QSize(label.right() + 1, label.height()), QSize(box->width(), box->height())};
}

Room TabsRoom(const TabStrip &strip)
{
    const auto *bar = strip.widget()->findChild<const QTabBar *>();
    QStringList captions;
    for (int i = 0; i < strip.Tabs(); ++i)
        captions << strip.TabCaption(i);
    // The strip lays its row of tabs out only once shown; this is where it goes.
    return Room{captions.join(" | "), bar->sizeHint(), QSize(strip.widget()->width(), ToPixels(strip.TabHeight()))};
}

std::optional<Room> RoomOf(const Control &control)
{
    if (const auto *label = dynamic_cast<const Label *>(&control))
        return LabelRoom(*label);
    if (const auto *button = dynamic_cast<const CommandButton *>(&control))
        return ButtonRoom(*button, button->Caption());
    if (const auto *check = dynamic_cast<const CheckBox *>(&control))
        return ButtonRoom(*check, check->Caption());
    if (const auto *option = dynamic_cast<const OptionButton *>(&control))
        return ButtonRoom(*option, option->Caption());
    if (const auto *frame = dynamic_cast<const Frame *>(&control))
        return FrameRoom(*frame);
    if (const auto *strip = dynamic_cast<const TabStrip *>(&control))
        return TabsRoom(*strip);
    return std::nullopt;
}

QString Size(QSize size) { return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()); }

} // namespace

QStringList CaptionsThatDoNotFit(const Window &window)
{
    if (!DefaultFontResolves())
        ADD_FAILURE() << "the face " << DefaultFontFamily.toStdString()
                      << " is not installed (Debian package fonts-liberation2): captions measured in a substitute";
    QStringList misfits;
    for (const Control *control : window.Controls()) {
        const std::optional<Room> room = RoomOf(*control);
        if (!room || room->caption.isEmpty())
            continue;
        if (room->needed.width() > room->available.width() || room->needed.height() > room->available.height())
            misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4 px")
                           .arg(control->Name(), room->caption, Size(room->needed), Size(room->available));
    }
    return misfits;
}

} // namespace forms::testing
