#pragma once

#include "desk/records/id_rule.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

// The search of the Visitor Registration tab: visitors on site by name,
// identity number or company. Driven from the visits on site, with index
// probes into Master; raises what the connection raises.
namespace desk::records {

enum class SearchKey { Name, IdNumber, Company };

// The key a letter of the search box names ("N", "I", "C"); nullopt for any
// other text.
std::optional<SearchKey> SearchKeyOf(const QString &letter);

// The list the value box offers: for Name and Company the visitor's name or
// company followed by "(" + Id + ")", in name or company order; for IdNumber
// the Id of every visit on site in Id order. A Null entry is "".
QStringList SearchList(db::Connection &connection, SearchKey key);

// The Id of the first visit on site that the value finds. IdNumber: the
// trimmed value, else its first 12 characters. Name and Company: a value
// ending in ")" is an entry of the list, compared whole; any other value is
// the name or company itself.
std::optional<QString> FindOnSite(db::Connection &connection, SearchKey key, const QString &value);

// The statements of an IdNumber search, for plan checks.
std::vector<Statement> IdSearchStatements(const QString &value);

} // namespace desk::records
