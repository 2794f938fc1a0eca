/*
 * Reads and writes the Master table in two ways. VisitorMaster keeps a row browser open and acts
 * on the row it stands on, while the free functions send their own SQL over the connection passed
 * in and keep nothing between calls. Both build a Visitor positionally from Id, Name, Company and
 * contact, so the column lists, the parameter lists and the order of the struct's members have to
 * change together.
 */
#include "desk/records/visitor_records.h"

#include "desk/base/text_column.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

void VisitorMaster::Open(db::Connection &connection)
{
    rows_.Open(connection, QStringLiteral("Master"),
               {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("contact")},
               QStringLiteral("Id"));
}

Visitor VisitorMaster::Current() const
{
    return {rows_.Field(QStringLiteral("Id")).ToString(), rows_.Field(QStringLiteral("Name")).ToString(),
            rows_.Field(QStringLiteral("Company")).ToString(), rows_.Field(QStringLiteral("contact")).ToString()};
}

RecordBrowse::Fields VisitorMaster::FieldsOf(const Visitor &visitor)
{
    // Add and UpdateCurrent both write through this list, so a column left out here would be
    // missing from both; the names are those given to Open.
    return {{QStringLiteral("Id"), visitor.id},
            {QStringLiteral("Name"), visitor.name},
            {QStringLiteral("Company"), visitor.company},
            {QStringLiteral("contact"), visitor.contact}};
}

void VisitorMaster::Add(const Visitor &visitor) { rows_.Add(FieldsOf(visitor)); }

void VisitorMaster::UpdateCurrent(const Visitor &visitor) { rows_.UpdateCurrent(FieldsOf(visitor)); }

DeleteBlock WhyNotDeletable(db::Connection &connection, const QString &id)
{
    // The query selects the constant 1, so a non-null answer means a row exists. This test comes
    // first: a visitor both on site and black-listed is reported as OnSite.
    if (!connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration WHERE Id = ?"), {id}).IsNull())
        return DeleteBlock::OnSite;
    if (!connection
             .ExecuteScalar(QStringLiteral("SELECT 1 FROM BlackListed WHERE Id = ? AND PURGE = ?"),
                            {id, QStringLiteral("N")})
             .IsNull())
        return DeleteBlock::BlackListed;
    return DeleteBlock::None;
}

bool HasVisitor(db::Connection &connection, const QString &id, const QString &except)
{
    // Only a null QString, the default, takes this branch; an empty but non-null except goes on to
    // the second statement.
    if (except.isNull())
        return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Master WHERE Id = ?"), {id}).IsNull();
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Master WHERE Id = ? AND Id <> ?"), {id, except})
                .IsNull();
}

std::optional<Visitor> StoredVisitor(db::Connection &connection, const QString &id)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Id, Name, Company, contact FROM Master WHERE Id = ?"), {id}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return Visitor{rs.Field(0).ToString(), rs.Field(1).ToString(), rs.Field(2).ToString(), rs.Field(3).ToString()};
}

QStringList VisitorIds(db::Connection &connection, int count)
{
    return TrimmedTextColumn(connection, QStringLiteral("SELECT DISTINCT Id FROM Master ORDER BY Id LIMIT ?"), {count});
}

bool UpdateVisitor(db::Connection &connection, const Visitor &visitor)
{
    // Id stands only in the WHERE clause, so the stored spelling survives. No row changed gives
    // false, which WriteVisitor takes as its cue to insert.
    return connection.Execute(QStringLiteral("UPDATE Master SET Name = ?, Company = ?, contact = ? WHERE Id = ?"),
                              {visitor.name, visitor.company, visitor.contact, visitor.id}) != 0;
}

void RenumberVisitor(db::Connection &connection, const QString &storedId, const Visitor &visitor)
{
    // The result is dropped, so a storedId that matches no row changes nothing and the caller is
    // not told.
    connection.Execute(QStringLiteral("UPDATE Master SET Id = ?, Name = ?, Company = ?, contact = ? WHERE Id = ?"),
                       {visitor.id, visitor.name, visitor.company, visitor.contact, storedId});
}

void AddVisitor(db::Connection &connection, const Visitor &visitor)
{
    connection.Execute(QStringLiteral("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)"),
                       {visitor.id, visitor.name, visitor.company, visitor.contact});
}

void WriteVisitor(db::Connection &connection, const Visitor &visitor)
{
    if (!UpdateVisitor(connection, visitor))
        AddVisitor(connection, visitor);
}

} // namespace desk::records
