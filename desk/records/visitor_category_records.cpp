/*
 * Reads and writes the visitor categories. CategoryList keeps its rows in a RecordBrowse, which
 * Open has to fill before the list is browsed or changed, while the two free functions query the
 * table directly and need no open list.
 */
#include "desk/records/visitor_category_records.h"

#include "platform/db/connection.h"

namespace desk::records {

namespace {

const QString Code = QStringLiteral("Visitor_Category");
const QString Description = QStringLiteral("Visitor_Desc");
const QString Flag = QStringLiteral("TrainingFlag");

} // namespace

void CategoryList::Open(db::Connection &connection)
{
    rows_.Open(connection, QStringLiteral("preVisitorCategory"), {QStringLiteral("Id"), Code, Description, Flag},
               QStringLiteral("Id"));
}

void CategoryList::NarrowTo(const QString &code) { rows_.NarrowTo(Code, code); }

Category CategoryList::Current() const
{
    // The Null test has to come first: ToBool is reached only for a flag that holds a value.
    const core::Value &flag = rows_.Field(Flag);
    return {rows_.Field(Code).ToString(), rows_.Field(Description).ToString(), !flag.IsNull() && flag.ToBool()};
}

void CategoryList::Add(const Category &category)
{
    rows_.Add({{Code, category.code}, {Description, category.description}, {Flag, category.training ? 1 : 0}});
}

bool CategoryExists(db::Connection &connection, const QString &code)
{
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM preVisitorCategory WHERE Visitor_Category = ?"), {code})
                .IsNull();
}

void CategoryList::UpdateCurrent(const QString &description, bool training)
{
    rows_.UpdateCurrent({{Description, description}, {Flag, training ? 1 : 0}});
}

bool GetCategoryTrainingFlag(db::Connection &connection, const QString &category)
{
    // The result is Null for an unknown category as well as for a stored Null flag, so one test
    // answers false for both.
    const core::Value flag = connection.ExecuteScalar(
        QStringLiteral("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?"), {category});
    return !flag.IsNull() && flag.ToBool();
}

} // namespace desk::records
