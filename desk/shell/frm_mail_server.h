#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <optional>

namespace db {
class Recordset;
}

namespace desk {

// "Server Setting": whether appointment notices go by mail, the outgoing
// mail server row (MailServerSetup, its password kept protected) and the
// directory lookup switch with its server name (settings file).
class FrmMailServer : public forms::Window {
    Q_OBJECT
public:
    FrmMailServer();

    // The directory switch ("ExchangeServerSetting"/"Valid", "No" when it
    // cannot be read) and server name ("server-name" then); also fills this
    // window's mail fields and mail switch from the table and the file.
    void GetServerSetting(QString &valid, QString &serverName);

    forms::Frame fraMailServerSetting{*this, "fraMailServerSetting", "Mail Server Information"};
    forms::Label Label2{fraMailServerSetting, "Label2", "Validity :"};
    forms::OptionButton optMailServerYes{fraMailServerSetting, "optMailServerYes", "Yes"};
    forms::OptionButton optMailServerNo{fraMailServerSetting, "optMailServerNo", "No"};
    forms::Label lblSMPTServer{fraMailServerSetting, "lblSMPTServer", "Mail Server (SMTP):"};
    forms::TextBox txtSMPTServer{fraMailServerSetting, "txtSMPTServer"};
    forms::Label lblUserId{fraMailServerSetting, "lblUserId", "Mail Server User ID:"};
    forms::TextBox txtUserId{fraMailServerSetting, "txtUserId"};
    forms::Label lblPassword{fraMailServerSetting, "lblPassword", "Mail Server Password:"};
    forms::TextBox txtPassword{fraMailServerSetting, "txtPassword"};

    forms::Frame fraSenderInfo{*this, "fraSenderInfo", "Sender Information"};
    forms::Label lblSenderName{fraSenderInfo, "lblSenderName", "Default Name:"};
    forms::TextBox txtSenderName{fraSenderInfo, "txtSenderName"};
    forms::Label lblEmailAddr{fraSenderInfo, "lblEmailAddr", "Default e-mail Address:"};
    forms::TextBox txtEmailAddr{fraSenderInfo, "txtEmailAddr"};

    forms::Frame fraExchangeServerInfo{*this, "fraExchangeServerInfo", "Exchange Server Infomation"};
    forms::Label lblValid{fraExchangeServerInfo, "lblValid", "Validity :"};
    forms::OptionButton optValidity[2]{{fraExchangeServerInfo, "optValidity(0)", "Yes"},
                                       {fraExchangeServerInfo, "optValidity(1)", "No"}};
    forms::Label lblServerName{fraExchangeServerInfo, "lblServerName", "Server Name:"};
    forms::TextBox txtServerName{fraExchangeServerInfo, "txtServerName"};

    forms::CommandButton cmdOK{*this, "cmdOK", "Save"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};

protected:
    void Form_Load() override;

private:
    void optValidity_Click(int index);
    void cmdOK_Click();
    bool CheckMailServerFields();
    void InsertMailServerSetup();
    bool CheckSender();
    void EnableMailServerFields(bool enabled);
    void FillPassword(const db::Recordset &rs);
    bool KeepsStoredPassword() const;

    QString title_;
    // The stored password when this machine cannot decrypt it (another
    // machine's key, a damaged value), and why: the row keeps it until the
    // user types a new one.
    std::optional<QString> undecryptedPassword_;
    QString undecryptedReason_;
    QString directoryValid_;
    QString directoryName_;
};

} // namespace desk
