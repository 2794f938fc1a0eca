/*
 * Edits two groups of settings kept in two places: the mail server and sender details live in a
 * database row, while the mail switch, the directory switch and the directory server name live in
 * the settings file. Form_Load reads both through GetServerSetting and warns if the stored
 * password could not be read. The option clicks then lock or hide the fields they govern.
 * cmdOK_Click validates everything first, replaces the row, writes the file and closes the window.
 * A password that cannot be read is remembered in its stored form, so that a save can pass it on
 * unchanged.
 */
#include "desk/shell/frm_mail_server.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_layout.h"
#include "desk/records/mail_server_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"
#include "platform/mail/message.h"

#include <QApplication>

namespace desk {

namespace {

const QString Yes = QStringLiteral("Yes");
const QString No = QStringLiteral("No");
const QString MailSection = QStringLiteral("MailServerSetting");
const QString DirectorySection = QStringLiteral("ExchangeServerSetting");
const QString Valid = QStringLiteral("Valid");
const QString NameKey = QStringLiteral("Name");
const QString NoServerName = QStringLiteral("server-name");

// The fallback is used only when ReadIniValue reports failure; otherwise the value it gave is
// returned as it is.
QString ReadOr(const QString &section, const QString &key, const QString &fallback)
{
    QString value;
    return ReadIniValue(section, key, value) ? value : fallback;
}

} // namespace

FrmMailServer::FrmMailServer() : forms::Window(QStringLiteral("FrmMailServer"))
{
    SetCaption(QStringLiteral("Server Setting"));
    SetClientSize(6615, 5835);
    // The mail and the directory frames open with the same "Validity :" row,
    // and every frame's fields stand in one column below it.
    const auto placeValidity = [](forms::Control &label, forms::Control &yes, forms::Control &no) {
        label.Move(240, 360, 1815, 255);
        yes.Move(2520, 330, 855, 255);
        no.Move(3480, 330, 855, 255);
    };
    const auto stackFields = [](std::initializer_list<FieldRow> rows, int top) {
        StackRows(rows, 240, 2235, 2520, top, 480, 40);
    };
    fraMailServerSetting.Move(120, 60, 6375, 2295);
    placeValidity(Label2, optMailServerYes, optMailServerNo);
    stackFields({{lblSMPTServer, txtSMPTServer, 3615}, {lblUserId, txtUserId, 3615}, {lblPassword, txtPassword, 3615}},
                800);
    txtPassword.SetPasswordChar(QStringLiteral("*"));
    fraSenderInfo.Move(120, 2400, 6375, 1335);
    stackFields({{lblSenderName, txtSenderName, 3615}, {lblEmailAddr, txtEmailAddr, 3615}}, 320);
    fraExchangeServerInfo.Move(120, 3780, 6375, 1335);
    placeValidity(lblValid, optValidity[0], optValidity[1]);
    stackFields({{lblServerName, txtServerName, 3615}}, 800);
    SideBySide({&cmdOK, &cmdCancel}, {4080, 5280, 1095, 400}, 1200);

    // SetValue on an option button can run these handlers too, so loading the settings may go
    // through them as well as a user's click.
    optMailServerYes.Click = [this] { EnableMailServerFields(true); };
    optMailServerNo.Click = [this] { EnableMailServerFields(false); };
    for (int i = 0; i < 2; ++i)
        optValidity[i].Click = [this, i] { optValidity_Click(i); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void FrmMailServer::Form_Load()
{
    Trapped([&] {
        // Taken first, because the warnings here and in the later checks use it as their title.
        title_ = Caption();
        GetServerSetting(directoryValid_, directoryName_);
        // Tests whether the optional is set, not its text. FillPassword sets it only when reading
        // the password failed.
        if (undecryptedPassword_)
            Warn(QStringLiteral("The stored mail server password cannot be read on this machine. "
                                "Type it again, or leave the box empty to keep the stored one.\n\n") +
                     undecryptedReason_,
                 title_);
        // Anything other than the exact text "Yes" counts as off.
        if (directoryValid_ != Yes) {
            optValidity[1].SetValue(true);
            lblServerName.SetVisible(false);
            txtServerName.SetVisible(false);
        } else {
            optValidity[0].SetValue(true);
            lblServerName.SetVisible(true);
            txtServerName.SetVisible(true);
        }
        // Filled even while hidden, so that choosing "Yes" later reveals the stored name, or
        // "server-name" when none could be read.
        txtServerName.SetText(directoryName_);
    });
}

void FrmMailServer::GetServerSetting(QString &valid, QString &serverName)
{
    Trapped([&] {
        // The file values are assigned before the table is opened, so an error from the database
        // still leaves both outputs set.
        valid = ReadOr(DirectorySection, Valid, No);
        serverName = ReadOr(DirectorySection, NameKey, NoServerName);
        // Clears what an earlier call may have left, so that KeepsStoredPassword speaks only of
        // the row read now.
        undecryptedPassword_.reset();
        db::Recordset rs;
        // Without a row the text boxes are left as they are.
        if (records::OpenMailServerSetup(rs)) {
            txtSMPTServer.SetText(rs.Field(QStringLiteral("MailServer")).ToString());
            txtUserId.SetText(rs.Field(QStringLiteral("MailServerUserID")).ToString());
            FillPassword(rs);
            txtSenderName.SetText(rs.Field(QStringLiteral("SenderName")).ToString());
            txtEmailAddr.SetText(rs.Field(QStringLiteral("SenderEmailAddr")).ToString());
        }
        // The switch comes from the settings file and not from the row, so mail can be off while
        // the row's details are still shown, locked.
        const bool mailOn = ReadOr(MailSection, Valid, No) == Yes;
        (mailOn ? optMailServerYes : optMailServerNo).SetValue(true);
        // Called directly as well, because selecting an option that is already selected does not
        // run its click.
        EnableMailServerFields(mailOn);
    });
}

void FrmMailServer::FillPassword(const db::Recordset &rs)
{
    // A password that cannot be read must not stop the load. The handler empties the box and keeps
    // the field's raw text with the reason, and GetServerSetting goes on to the sender fields.
    OnError([&] { txtPassword.SetText(records::MailServerPassword(rs)); },
            [&](const core::RuntimeError &e) {
                txtPassword.SetText(QString());
                undecryptedPassword_ = rs.Field(QStringLiteral("MailServerPassword")).ToString();
                undecryptedReason_ = e.Description();
            });
}

// Whether a save keeps the stored password: it cannot be read here and no
// new one was typed.
bool FrmMailServer::KeepsStoredPassword() const
{
    // A box holding only spaces counts as nothing typed, so the stored password is kept then too.
    return undecryptedPassword_ && core::Trim(txtPassword.Text()).isEmpty();
}

void FrmMailServer::EnableMailServerFields(bool enabled)
{
    // Locked boxes take the menu bar's colour, open ones the window's.
    const QColor background = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button);
    for (forms::TextBox *box : {&txtSMPTServer, &txtEmailAddr, &txtSenderName, &txtPassword, &txtUserId}) {
        box->SetEnabled(enabled);
        // Works on a copy of the box's own palette and changes only the background role, so its
        // other colours stay.
        QPalette palette = box->widget()->palette();
        palette.setColor(QPalette::Base, background);
        box->widget()->setPalette(palette);
    }
}

void FrmMailServer::optValidity_Click(int index)
{
    // The name is only hidden, not cleared, so switching to "No" and back brings it up again.
    lblServerName.SetVisible(index == 0);
    txtServerName.SetVisible(index == 0);
}

// Stops at the first blank field in the order of the table below and shows that one message. With
// both the user ID and the sender name blank, only the user ID is reported.
bool FrmMailServer::CheckMailServerFields()
{
    struct Required {
        // Has to be a reference: the loop recognises the password entry by comparing the address
        // of its box.
        const forms::TextBox &box;
        const char *message;
    };
    const Required required[] = {
        {txtSMPTServer, "Mail Server (SMPT) cannot be blank!"},    {txtUserId, "Mail Server User ID cannot be blank!"},
        {txtPassword, "Mail Server Password cannot be blank!"},    {txtSenderName, "Default Name cannot be blank!"},
        {txtEmailAddr, "Default e-mail Address cannot be blank!"},
    };
    for (const Required &r : required) {
        // An empty password box is allowed here, because the stored password will be kept. If the
        // stored one was readable, or none was stored, the box must be filled.
        if (&r.box == &txtPassword && KeepsStoredPassword())
            continue;
        if (core::Trim(r.box.Text()).isEmpty()) {
            Warn(QString::fromLatin1(r.message), title_);
            return false;
        }
    }
    return true;
}

void FrmMailServer::InsertMailServerSetup()
{
    records::MailServerSettings settings{txtSMPTServer.Text(), txtUserId.Text(),    txtPassword.Text(),
                                         txtSenderName.Text(), txtEmailAddr.Text(), std::nullopt};
    // storedPassword stays unset unless the old value is being kept; then it carries the raw text
    // FillPassword saved, not anything from the box.
    if (KeepsStoredPassword())
        settings.storedPassword = undecryptedPassword_;
    records::ReplaceMailServerSetup(DbConnection(), settings);
}

// The sender goes into the header of every notice: what a header cannot
// carry is refused here, where it was typed, and not at each notice later.
bool FrmMailServer::CheckSender()
{
    // An empty result means the name can go into a header; otherwise the text returned is put into
    // the message.
    if (const QString forbidden = mail::ForbiddenInHeader(txtSenderName.Text()); !forbidden.isEmpty()) {
        Warn(QStringLiteral("Default Name may not hold %1: a mail header cannot carry a line break or a control "
                            "character.")
                 .arg(forbidden),
             title_);
        return false;
    }
    if (!mail::IsOneAddress(core::Trim(txtEmailAddr.Text()))) {
        Warn(QStringLiteral("Default e-mail Address \"%1\" is not one mail address.")
                 .arg(core::Trim(txtEmailAddr.Text())),
             title_);
        return false;
    }
    return true;
}

void FrmMailServer::cmdOK_Click()
{
    Trapped([&] {
        const QString mail = optMailServerYes.Value() ? Yes : No;
        // The mail fields are checked only when mail is on. With "No" chosen, blank or odd values
        // do not block the save, and the row is left untouched.
        if (mail == Yes && (!CheckMailServerFields() || !CheckSender()))
            return;
        const bool directory = optValidity[0].Value();
        // With the directory off, its name is reset to the placeholder. Directory "No" with mail
        // "Yes" gives Valid=No and Name=server-name in the directory section, and Valid=Yes in the
        // mail section.
        const QList<IniEntry> entries{{DirectorySection, Valid, directory ? Yes : No},
                                      {DirectorySection, NameKey, directory ? txtServerName.Text() : NoServerName},
                                      {MailSection, Valid, mail}};
        // Checked before the row is saved, so that a value the file refuses
        // leaves the row as it was too.
        for (const IniEntry &entry : entries) {
            if (const QString refusal = core::ProfileEntryRefusal(entry); !refusal.isEmpty())
                return Warn(refusal, title_);
        }
        // Goes before the file is written: if replacing the row throws, the switches in the file
        // keep their old values.
        if (mail == Yes)
            InsertMailServerSetup();
        // A refusal at this point shows its reason and keeps the window open.
        if (const IniWrite written = WriteIniValues(entries); !written)
            return Warn(written.refusal, title_);
        Unload();
    });
}

} // namespace desk
