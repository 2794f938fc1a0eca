/*
 * Builds a window's menu bar from Qt widgets: the bar first, then menus added to it, then items as
 * checkable actions whose trigger runs the item's Click handler. The classes hold plain pointers
 * to Qt objects that go with the window, so each is created from the one before it.
 */
#include "desk/visitors/menu_bar.h"

#include "platform/forms/twips.h"
#include "platform/forms/window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace desk::visitors {

MenuBar::MenuBar(forms::Window &window) : bar_(new QMenuBar(&window))
{
    bar_->setFixedHeight(forms::ToPixels(HeightTwips));
    bar_->setFixedWidth(window.width());
    bar_->move(0, 0);
}

MenuBar::~MenuBar() = default; // Qt deletes the bar with its window

Menu::Menu(MenuBar &bar, const QString &name, const QString &caption) : name_(name), menu_(bar.bar_->addMenu(caption))
{
    menu_->setObjectName(name);
}

MenuItem::MenuItem(Menu &menu, const QString &name, const QString &caption)
    : name_(name), action_(menu.menu_->addAction(caption))
{
    action_->setObjectName(name);
    action_->setCheckable(true);
    action_->setChecked(false);
    // Qt flips a checkable action before it emits triggered, so flipping it again restores the
    // earlier mark before Click runs.
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // The check mark is the window's to set, not the click's.
        action_->setChecked(!action_->isChecked());
        if (Click)
            Click();
    });
}

QString MenuItem::Caption() const { return action_->text(); }

bool MenuItem::Checked() const { return action_->isChecked(); }

void MenuItem::SetChecked(bool checked) { action_->setChecked(checked); }

bool MenuItem::Enabled() const { return action_->isEnabled(); }

void MenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }

} // namespace desk::visitors
