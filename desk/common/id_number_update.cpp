/*
 * Rewrites the longer forms of an identity number to the 12-character one. UpdateIdNumber runs the
 * rows in a transaction and then moves the photo; UnifyIdNumberRows does the rows alone and hands
 * the old form back for the caller to move the photo later.
 */
#include "desk/common/id_number_update.h"

#include "desk/base/own_transaction.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/photo_files.h"
#include "desk/records/id_number_records.h"
#include "desk/records/id_rule.h"

#include "platform/db/lost_outcome.h"
#include "platform/forms/msgbox.h"

namespace desk {

bool UpdateIdNumber(const QString &idNumber)
{
    if (idNumber.size() != records::CardIdLength)
        return false;
    // Lives outside the trapped body because the photo step below needs it.
    QString oldNumber;
    const bool rewritten = Trapped([&] {
        db::Connection &connection = DbConnection();
        std::vector<records::IdNumberRewrite> done;
        const auto rewrite = [&] {
            OwnTransaction transaction(connection);
            records::RewriteIdNumberRows(connection, idNumber, oldNumber, done);
            transaction.Commit();
            return true;
        };
        // A rewrite whose outcome was lost looks its rows up.
        db::SavedOrLookedUp(
            rewrite, [&] { return records::IdNumberRewritesStored(connection, done); }, QStringLiteral("visitor"),
            true);
    });
    if (!rewritten)
        return false;
    // Comes after the rows, so a failed rewrite leaves the photo under its old name.
    if (!oldNumber.isEmpty())
        RenamePhotoFile(oldNumber, idNumber);
    return true;
}

bool UnifyIdNumberRows(const QString &idNumber, QString &oldNumber)
{
    oldNumber.clear();
    // True here, unlike in UpdateIdNumber: no statement ran, so the caller's transaction is sound.
    if (idNumber.size() != records::CardIdLength)
        return true;
    // The refusal is a RuntimeError too, so its handler must stand first; the general one would
    // answer false.
    try {
        records::RewriteIdNumberRows(DbConnection(), idNumber, oldNumber);
    } catch (const records::IdNumberOnRecord &e) {
        // No statement failed: the caller's transaction stands.
        forms::ShowError(e);
        oldNumber.clear();
        return true;
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        oldNumber.clear();
        return false;
    }
    return true;
}

} // namespace desk
