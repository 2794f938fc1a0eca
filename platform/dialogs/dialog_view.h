#pragma once

#include "platform/dialogs/dialog_units.h"
#include "platform/dialogs/window_styles.h"
#include "platform/forms/window.h"

#include <QPoint>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace forms {
class ControlParent;
class TabStrip;
} // namespace forms

namespace dialogs {

class DialogModel;
class PropertySheet;

// The widgets of one dialog model, built from its template on a window, a
// frame or a tab page, at an origin in pixels. They show the model's state
// as it changes and hand the user's clicks and drags to it as the calls of
// dialog_model.h, so a view and a headless test take the same paths.
//
// Tab reaches the controls while the model's window lets it in (a child
// dialog only with WS_EX_CONTROLPARENT) and so does the enclosing window
// they sit in, when one is given (a sheet's pages: the sheet).
class ControlSet {
public:
    ControlSet(forms::ControlParent parent, DialogModel &model, QPoint origin, BaseUnits base,
               const StyledWindow *enclosing = nullptr);
    ~ControlSet();
    ControlSet(const ControlSet &) = delete;
    ControlSet &operator=(const ControlSet &) = delete;

    // The widget of a control id, or nullptr.
    QWidget *Widget(int id) const;
    // Shows the model's state of every control.
    void Refresh();

private:
    struct Item;
    void Show(Item &item);

    DialogModel &model_;
    const StyledWindow *enclosing_;
    std::map<int, std::unique_ptr<Item>> items_;
    std::map<int, QTimer *> timers_;
    QWidget *timerOwner_;
    bool syncing_ = false;
};

// A dialog model shown as a window: its size and caption from the
// template, its controls (ControlSet), and a property sheet the model
// embeds, placed over its frame. The dialog initialisation is delivered
// when the window loads. A child sheet is a Tab stop with WS_TABSTOP, and
// Tab moves on into its pages' controls with WS_EX_CONTROLPARENT. Esc and the close box close it; a sheet with
// buttons shows OK, Cancel and Apply and closes after OK and Cancel.
class DialogView : public forms::Window {
    Q_OBJECT
public:
    DialogView(const QString &name, DialogModel &model);
    ~DialogView() override;

    DialogModel &Model() const { return model_; }
    // The sheet's tabs, once the window has loaded; nullptr without a sheet.
    forms::TabStrip *SheetTabs() const;
    // The widget of a control id on the dialog or on any sheet page.
    QWidget *Widget(int id, int page = -1) const;

protected:
    void Form_Load() override;
    void Form_KeyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

private:
    struct Sheet;
    void BuildSheet();

    DialogModel &model_;
    BaseUnits base_;
    std::unique_ptr<ControlSet> controls_;
    std::unique_ptr<Sheet> sheet_;
};

// Shows the view modally (through the forms layer's modal seam) and returns
// once it is closed.
void RunModal(DialogView &view, QWidget *owner = nullptr);

} // namespace dialogs
