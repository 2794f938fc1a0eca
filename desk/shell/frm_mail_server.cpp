#include "desk/shell/frm_mail_server.h"

#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/settings_file.h"
#include "desk/records/mail_server_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"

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
    fraMailServerSetting.Move(120, 60, 6375, 2295);
    Label2.Move(240, 360, 1815, 255);
    optMailServerYes.Move(2520, 330, 855, 255);
    optMailServerNo.Move(3480, 330, 855, 255);
    lblSMPTServer.Move(240, 840, 2235, 255);
    txtSMPTServer.Move(2520, 800, 3615, 315);
    lblUserId.Move(240, 1320, 2235, 255);
    txtUserId.Move(2520, 1280, 3615, 315);
    lblPassword.Move(240, 1800, 2235, 255);
    txtPassword.Move(2520, 1760, 3615, 315);
    txtPassword.SetPasswordChar(QStringLiteral("*"));
    fraSenderInfo.Move(120, 2400, 6375, 1335);
    lblSenderName.Move(240, 360, 2235, 255);
    txtSenderName.Move(2520, 320, 3615, 315);
    lblEmailAddr.Move(240, 840, 2235, 255);
    txtEmailAddr.Move(2520, 800, 3615, 315);
    fraExchangeServerInfo.Move(120, 3780, 6375, 1335);
    lblValid.Move(240, 360, 1815, 255);
    optValidity[0].Move(2520, 330, 855, 255);
    optValidity[1].Move(3480, 330, 855, 255);
    lblServerName.Move(240, 840, 2235, 255);
    txtServerName.Move(2520, 800, 3615, 315);
    cmdOK.Move(4080, 5280, 1095, 400);
    cmdCancel.Move(5280, 5280, 1095, 400);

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
        title_ = Caption();
        GetServerSetting(directoryValid_, directoryName_);
        if (undecryptedPassword_)
            Warn(QStringLiteral("The stored mail server password cannot be read on this machine. "
                                "Type it again, or leave the box empty to keep the stored one.\n\n") +
                     undecryptedReason_,
                 title_);
        if (directoryValid_ != Yes) {
            optValidity[1].SetValue(true);
            lblServerName.SetVisible(false);
            txtServerName.SetVisible(false);
        } else {
            optValidity[0].SetValue(true);
            lblServerName.SetVisible(true);
            txtServerName.SetVisible(true);
        }
        txtServerName.SetText(directoryName_);
    });
}

void FrmMailServer::GetServerSetting(QString &valid, QString &serverName)
{
    Trapped([&] {
        valid = ReadOr(DirectorySection, Valid, No);
        serverName = ReadOr(DirectorySection, NameKey, NoServerName);
        undecryptedPassword_.reset();
        db::Recordset rs;
        if (OpenMailServerSetup(rs)) {
            txtSMPTServer.SetText(rs.Field(QStringLiteral("MailServer")).toString());
            txtUserId.SetText(rs.Field(QStringLiteral("MailServerUserID")).toString());
            FillPassword(rs);
            txtSenderName.SetText(rs.Field(QStringLiteral("SenderName")).toString());
            txtEmailAddr.SetText(rs.Field(QStringLiteral("SenderEmailAddr")).toString());
        }
        const bool mailOn = ReadOr(MailSection, Valid, No) == Yes;
        (mailOn ? optMailServerYes : optMailServerNo).SetValue(true);
        EnableMailServerFields(mailOn);
    });
}

void FrmMailServer::FillPassword(const db::Recordset &rs)
{
    OnError([&] { txtPassword.SetText(MailServerPassword(rs)); },
            [&](const core::RuntimeError &e) {
                txtPassword.SetText(QString());
                undecryptedPassword_ = rs.Field(QStringLiteral("MailServerPassword")).toString();
                undecryptedReason_ = e.description();
            });
}

// Whether a save keeps the stored password: it cannot be read here and no
// new one was typed.
bool FrmMailServer::KeepsStoredPassword() const
{
    return undecryptedPassword_ && core::Trim(txtPassword.Text()).isEmpty();
}

void FrmMailServer::EnableMailServerFields(bool enabled)
{
    // Locked boxes take the menu bar's colour, open ones the window's.
    const QColor background = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button);
    for (forms::TextBox *box : {&txtSMPTServer, &txtEmailAddr, &txtSenderName, &txtPassword, &txtUserId}) {
        box->SetEnabled(enabled);
        QPalette palette = box->widget()->palette();
        palette.setColor(QPalette::Base, background);
        box->widget()->setPalette(palette);
    }
}

void FrmMailServer::optValidity_Click(int index)
{
    lblServerName.SetVisible(index == 0);
    txtServerName.SetVisible(index == 0);
}

bool FrmMailServer::CheckMailServerFields()
{
    struct Required {
        const forms::TextBox &box;
        const char *message;
    };
    const Required required[] = {
        {txtSMPTServer, "Mail Server (SMPT) cannot be blank!"},    {txtUserId, "Mail Server User ID cannot be blank!"},
        {txtPassword, "Mail Server Password cannot be blank!"},    {txtSenderName, "Default Name cannot be blank!"},
        {txtEmailAddr, "Default e-mail Address cannot be blank!"},
    };
    for (const Required &r : required) {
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
    MailServerSettings settings{txtSMPTServer.Text(), txtUserId.Text(),    txtPassword.Text(),
                                txtSenderName.Text(), txtEmailAddr.Text(), std::nullopt};
    if (KeepsStoredPassword())
        settings.storedPassword = undecryptedPassword_;
    ReplaceMailServerSetup(settings);
}

void FrmMailServer::SaveExchangeServerSetting(const QString &valid, const QString &serverName)
{
    WriteIniValue(DirectorySection, Valid, valid);
    WriteIniValue(DirectorySection, NameKey, serverName);
}

void FrmMailServer::cmdOK_Click()
{
    Trapped([&] {
        const QString mail = optMailServerYes.Value() ? Yes : No;
        if (mail == Yes && !CheckMailServerFields())
            return;
        if (optValidity[0].Value())
            SaveExchangeServerSetting(Yes, txtServerName.Text());
        else
            SaveExchangeServerSetting(No, NoServerName);
        WriteIniValue(MailSection, Valid, mail);
        if (mail == Yes)
            InsertMailServerSetup();
        Unload();
    });
}

} // namespace desk
