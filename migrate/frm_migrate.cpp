/*
 * Runs the migration from a button click and shows its progress in a label and a bar. The click
 * handler opens the connection and passes Migrate a callback that leads to ShowProgress. All of
 * this happens inside the handler, so the event loop does not run until the migration returns.
 */
#include "migrate/frm_migrate.h"

#include "migrate/migration.h"

#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/wait_cursor.h"

#include <QWidget>
#include <limits>

namespace migrate {

namespace {

const QString Title = QStringLiteral("Data Migration");

} // namespace

frmMigrate::frmMigrate() : forms::Window(QStringLiteral("frmMigrate"))
{
    SetCaption(Title);
    SetClientSize(5520, 1800);
    cmdMigrate.Move(1680, 240, 2160, 480);
    lblStatus.Move(240, 900, 5040, 255);
    lblStatus.SetAlignment(forms::Alignment::Center);
    ProgressBar1.Move(240, 1260, 5040, 315);
    cmdMigrate.Click = [this] { cmdMigrate_Click(); };
    SetKeyPreview(true);
}

void frmMigrate::Form_Unload(int &) { connection_.Close(); }

void frmMigrate::Form_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    if (keyCode != Qt::Key_Escape)
        return;
    keyCode = 0;
    Unload();
}

void frmMigrate::ShowProgress(qint64 done, qint64 total)
{
    lblStatus.SetCaption(QStringLiteral("Total %1 of %2 data migrated successfully.").arg(done).arg(total));
    // Paints at once, because an ordinary update would wait for the event loop.
    lblStatus.widget()->repaint();
    // The bar counts in steps that fit its range, whatever the total.
    const qint64 scale = total / std::numeric_limits<int>::max() + 1;
    // A total of 5,000,000,000 gives scale 3 and a maximum of 1,666,666,666. A total of 0 gives
    // scale 1 and a maximum of 1.
    ProgressBar1.SetMax(int(std::max<qint64>(total / scale, 1)));
    ProgressBar1.SetValue(int(done / scale));
}

void frmMigrate::cmdMigrate_Click()
{
    forms::WaitCursor busy;
    try {
        // The connection stays open after a run, so a second click has to close it before opening
        // it again.
        connection_.Close();
        connection_.Open(QStringLiteral("File Name=") + core::ProgramFile(QStringLiteral("zw.udl")));
        ProgressBar1.SetMin(0);
        Migrate(connection_, [this](qint64 done, qint64 total) { ShowProgress(done, total); });
    } catch (const core::RuntimeError &e) {
        forms::MsgBox(e.Description(), forms::VbCritical, Title);
    }
}

} // namespace migrate
