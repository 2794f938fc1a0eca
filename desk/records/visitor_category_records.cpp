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
    copy_.Open(QStringLiteral("SELECT Id, Visitor_Category, Visitor_Desc, TrainingFlag FROM preVisitorCategory "
                              "ORDER BY Id"),
               connection);
}

QStringList CategoryList::Codes() const { return copy_.Column(Code); }

void CategoryList::NarrowTo(const QString &code) { copy_.NarrowTo(Code, code); }

Category CategoryList::Current() const
{
    const core::Value &flag = copy_.Field(Flag);
    return {copy_.Field(Code).ToString(), copy_.Field(Description).ToString(), !flag.IsNull() && flag.ToBool()};
}

void CategoryList::Add(const Category &category)
{
    copy_.Add({{Code, category.code}, {Description, category.description}, {Flag, category.training ? 1 : 0}});
}

bool CategoryExists(db::Connection &connection, const QString &code)
{
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT 1 FROM preVisitorCategory WHERE Visitor_Category = ?"), {code})
                .IsNull();
}

void CategoryList::UpdateCurrent(const QString &description, bool training)
{
    copy_.UpdateCurrent({{Description, description}, {Flag, training ? 1 : 0}});
}

bool GetCategoryTrainingFlag(db::Connection &connection, const QString &category)
{
    const core::Value flag = connection.ExecuteScalar(
        QStringLiteral("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?"), {category});
    return !flag.IsNull() && flag.ToBool();
}

} // namespace desk::records
