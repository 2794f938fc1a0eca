#pragma once

// The first-run window that asks for the site's company name and writes the
// settings file's first values.

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// The company name from the settings file: "" when it holds none, "No" when
// the file could not be read. Does not show the window.
QString GetCompanyName();

class FrmCompany : public forms::Window {
public:
    FrmCompany();

    forms::Frame Frame1{*this, QStringLiteral("Frame1"), QStringLiteral(" Please key in your company name: ")};
    forms::TextBox txtCompanyName{*this, QStringLiteral("txtCompanyName")};
    forms::CommandButton cmdOK{*this, QStringLiteral("cmdOK"), QStringLiteral("OK")};

private:
    void cmdOK_Click();
};

} // namespace desk
