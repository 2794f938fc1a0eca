#include "desk/gate/goods/frm_item_declaration_out.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/line_list.h"
#include "desk/records/declaration_records.h"

#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/list_columns.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/forms/show.h"

#include <utility>

namespace desk::gate {

namespace {

namespace column {
enum : int { Tick, KeyId, RefNo, Model, Description, Qty, Remarks, DateIn, DateOut, TimeOut };
}

} // namespace

frmItemDeclarationOut::frmItemDeclarationOut()
    : forms::Window(QStringLiteral("frmItemDeclarationOut")),
      ticks_(lvwItemDeclaration, column::DateOut, column::TimeOut)
{
    SetCaption(QStringLiteral("Item Declaration [Out]"));
    LayOut();
    cboIdNo.Click = [this] { Choose(Key::IdNumber); };
    cboCompany.Click = [this] { Choose(Key::Company); };
    cboDateIn.Click = [this] { Choose(Key::DateIn); };
    lvwItemDeclaration.ItemCheck = [this](int row) { Trapped([&] { ticks_.OnItemCheck(row); }); };
    cmdSearch.Click = [this] { Trapped([this] { cmdSearch_Click(); }); };
    cmdOK.Click = [this] { Trapped([this] { cmdOK_Click(); }); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmItemDeclarationOut::LayOut()
{
    SetClientSize(17280, 7500);
    fraItemOut.Move(120, 60, 17040, 6840);
    StackRows({{lblIdNo, cboIdNo, 3000}, {lblVisitorName, txtName, 6000}, {lblCompany, cboCompany, 6000}}, 240, 1500,
              1800, 240, 420);
    lblDateIn.Move(8400, 270, 1000, 255);
    cboDateIn.Move(9480, 240, 2000, 315);
    fraSearch.Move(13800, 120, 3000, 1320);
    cmdSearch.Move(240, 360, 2520, 600);
    lvwItemDeclaration.Move(120, 1560, 16800, 5160);
    lvwItemDeclaration.SetCheckBoxes(true);
    AddColumns(lvwItemDeclaration, {{QString{}, 617},
                                    {"Key ID", 0},
                                    {"Ref. No.", 0},
                                    {"Model/Serial No.", 2540},
                                    {"Item Description", 3528},
                                    {"Qty.", 847, forms::Alignment::Right},
                                    {"Remarks", 3440},
                                    {"Date In", 1940},
                                    {"Date Out", 1940},
                                    {"Time Out", 1587}});
    LineUp({&cmdOK, &cmdCancel}, 14160, 7020, 1560, 1455);
    SetCancelButton(&cmdCancel);
}

void frmItemDeclarationOut::InitParameter(int declarationId, const QString &idNumber, const QString &name,
                                          const QString &company, const QString &dateIn)
{
    fromCheckOut_ = true;
    declarationId_ = declarationId;
    idNumber_ = core::Trim(idNumber);
    name_ = core::Trim(name);
    company_ = core::Trim(company);
    dateIn_ = dateIn;
}

void frmItemDeclarationOut::Form_Load()
{
    Trapped([this] {
        if (!fromCheckOut_) {
            LoadLeftBehindIdNumbers();
            cmdOK.SetCaption(QStringLiteral("Save"));
            return;
        }
        for (forms::Control *field :
             std::initializer_list<forms::Control *>{&cboIdNo, &txtName, &cboCompany, &cboDateIn})
            field->SetEnabled(false);
        cboIdNo.AddItem(idNumber_);
        cboIdNo.SetListIndex(cboIdNo.ListCount() - 1);
        BusyScope busy(selectionBusy_);
        txtName.SetText(name_);
        ShowInList(cboDateIn, dateIn_);
        ShowInList(cboCompany, company_);
        fraSearch.SetVisible(false);
        cmdOK.SetCaption(QStringLiteral("OK"));
    });
}

void frmItemDeclarationOut::LoadLeftBehindIdNumbers()
{
    cboIdNo.Clear();
    for (const QString &number : records::LeftBehindIdNumbers(DbConnection()))
        cboIdNo.AddItem(number);
}

void frmItemDeclarationOut::EmptyCompaniesAndDays()
{
    cboCompany.Clear();
    cboCompany.SetText(QString()); // the shown company goes with the list
    cboDateIn.Clear();
}

void frmItemDeclarationOut::Choose(Key key)
{
    const forms::ComboBox &box = key == Key::IdNumber ? cboIdNo : key == Key::Company ? cboCompany : cboDateIn;
    if (!box.Text().isEmpty())
        Trapped([&] { FilterDeclarations(key); });
}

void frmItemDeclarationOut::FilterDeclarations(Key key, qint64 declarationId)
{
    if (selectionBusy_)
        return;
    BusyScope busy(selectionBusy_);
    records::DeclarationChoice choice;
    choice.leftBehindOnly = !fromCheckOut_;
    choice.declarationId = declarationId;
    choice.idNumber = cboIdNo.Text();
    switch (key) {
    case Key::IdNumber:
        choice.key = records::DeclarationChoice::Key::IdNumber;
        EmptyCompaniesAndDays();
        break;
    case Key::Company:
        choice.key = records::DeclarationChoice::Key::Company;
        choice.company = core::Trim(cboCompany.Text());
        break;
    case Key::DateIn:
        choice.key = records::DeclarationChoice::Key::DateIn;
        choice.dateIn = DayOfShown(cboDateIn.Text());
        break;
    }
    const std::vector<records::DeclarationHeader> found = records::FindDeclarationsToTakeOut(DbConnection(), choice);
    if (found.empty())
        return;
    const records::DeclarationHeader &first = found.front();
    if (declarationId > 0)
        ShowInList(cboIdNo, first.idNumber);
    std::vector<qint64> ids;
    for (const records::DeclarationHeader &d : found) {
        ids.push_back(d.id);
        if (key == Key::IdNumber && !fromCheckOut_) {
            if (!ComboContains(cboCompany, d.company))
                cboCompany.AddItem(d.company);
            if (const QString day = ShownDay(d.dateIn); !ComboContains(cboDateIn, day))
                cboDateIn.AddItem(day);
        }
    }
    if (!fromCheckOut_) {
        txtName.SetText(first.name);
        cboCompany.SetText(first.company);
        ShowInList(cboDateIn, ShownDay(first.dateIn));
    }
    PopulateItemDeclarationOutDetails(ids);
}

void frmItemDeclarationOut::PopulateItemDeclarationOutDetails(const std::vector<qint64> &declarationIds)
{
    lvwItemDeclaration.Clear();
    for (const records::LineToTakeOut &line : records::LinesToTakeOut(DbConnection(), declarationIds))
        lvwItemDeclaration.AddItem({QString(), QString::number(line.declarationId), QString::number(line.lineNo),
                                    line.model, line.description, QString::number(line.qty), line.remarks,
                                    ShownDay(line.dateIn), QString(), QString()});
}

void frmItemDeclarationOut::cmdSearch_Click()
{
    frmItemDeclaredSearch search;
    forms::ShowModal(search, this);
    if (search.ItemSelected())
        FilterDeclarations(Key::IdNumber, search.ItemDeclarationID());
}

void frmItemDeclarationOut::cmdOK_Click()
{
    const bool allTicked = ticks_.AllTicked();
    if (fromCheckOut_ && !allTicked && !Ask(QStringLiteral("Some Item declared NOT taken out. Continue register out?")))
        return;
    std::optional<records::CheckOut> checkOut;
    if (fromCheckOut_ && declarationId_ > 0) {
        const QDateTime now = core::Now();
        checkOut = records::CheckOut{declarationId_, core::Trim(CurrentSession().CurrentUserId), now.date(),
                                     QTime(now.time().hour(), now.time().minute())};
    }
    records::RecordTakingOut(DbConnection(), checkOut, ticks_.Stamps(column::KeyId, column::RefNo));
    if (fromCheckOut_) {
        Unload();
        return;
    }
    Tell(QStringLiteral("Saving is completed successfully."));
    if (allTicked) {
        txtName.SetText(QString());
        EmptyCompaniesAndDays();
        lvwItemDeclaration.Clear();
        LoadLeftBehindIdNumbers();
    } else {
        Choose(Key::IdNumber);
    }
}

} // namespace desk::gate
