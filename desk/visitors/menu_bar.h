#pragma once

// A window's menu bar: menus of items that may carry a check mark, above
// the window's controls. Items are members of their window, as controls are;
// Click fires when the user chooses an enabled item, and for a test's
// Choose.

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace forms {
class Window;
}

namespace desk::visitors {

class Menu;
class MenuItem;

namespace testing {
// Chooses the item as the user does; a disabled item fails the test.
void Choose(MenuItem &item);
} // namespace testing

class MenuBar {
public:
    // Along the top of window, across its width.
    explicit MenuBar(forms::Window &window);
    ~MenuBar();
    MenuBar(const MenuBar &) = delete;
    MenuBar &operator=(const MenuBar &) = delete;

    // The room it takes at the top; the window's controls start below it.
    static constexpr int HeightTwips = 330;

private:
    friend class Menu;
    QMenuBar *bar_;
};

class Menu {
public:
    Menu(MenuBar &bar, const QString &name, const QString &caption);
    Menu(const Menu &) = delete;
    Menu &operator=(const Menu &) = delete;

    const QString &Name() const { return name_; }

private:
    friend class MenuItem;
    QString name_;
    QMenu *menu_;
};

class MenuItem {
public:
    MenuItem(Menu &menu, const QString &name, const QString &caption);
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    const QString &Name() const { return name_; }
    QString Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    std::function<void()> Click;

private:
    friend void testing::Choose(MenuItem &item);
    QString name_;
    QAction *action_;
};

} // namespace desk::visitors
