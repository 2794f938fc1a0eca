/*
 * Lays out the about box and fills in its texts. The constructor sets what stays the same, such as
 * positions, picture and warning, while Form_Load sets the version texts and reads the company
 * name, so a name changed in the settings shows at the next load.
 */
#include "desk/shell/frm_about.h"

#include "desk/shell/frm_company.h"

#include <QPainter>
#include <QPainterPath>

namespace desk {

namespace {

const QString Version = QStringLiteral("Ver 5.0");

// The product picture: a shield with the program's initial.
QImage ProductPicture()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    // A new image holds undefined pixels, so it has to be cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(24, 2);
    shield.lineTo(44, 9);
    shield.cubicTo(44, 30, 36, 40, 24, 46);
    shield.cubicTo(12, 40, 4, 30, 4, 9);
    shield.closeSubpath();
    painter.fillPath(shield, QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(QPen(Qt::white, 4));
    // Angles are in sixteenths of a degree: the arc starts at 45 degrees and runs 270 degrees
    // counter-clockwise, which leaves the gap on the right that makes it a C.
    painter.drawArc(QRect(14, 13, 20, 20), 45 * 16, 270 * 16);
    return image;
}

} // namespace

FrmAbout::FrmAbout() : Window(QStringLiteral("frmAbout"))
{
    SetClientSize(6375, 5400);
    fraMain.Move(120, 0, 6135, 5295);
    picIcon.Move(240, 240, 720, 720);
    picIcon.SetPicture(ProductPicture());
    Line1[0].SetEnds(120, 1050, 6015, 1050);
    Line1[1].SetEnds(120, 2700, 6015, 2700);
    lblTitle.Move(120, 1170, 5895, 270);
    Label1.Move(120, 1620, 5895, 270);
    lblCompanyName.Move(240, 2070, 5865, 315);
    fraWarning.Move(120, 2880, 5895, 1695);
    lblWarning.Move(120, 240, 5655, 1335);
    lblWarning.SetWordWrap(true);
    lblWarning.SetCaption(
        QStringLiteral("Warning: this program is protected by copyright law. Copying or distributing it, "
                       "or any part of it, without permission is not allowed."));
    cmdOK.Move(4680, 4680, 1260, 435);
    // OK is both the default and the cancel button, so Enter and Escape close the box through the
    // same handler.
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdOK);
    cmdOK.Click = [this] { Unload(); };
}

void FrmAbout::Form_Load()
{
    lblTitle.SetCaption(QStringLiteral("Application Title: Calvane Professional ") + Version);
    SetCaption(QStringLiteral("About Calvane Professional ") + Version);
    lblCompanyName.SetCaption(GetCompanyName());
}

} // namespace desk
