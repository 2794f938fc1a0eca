/*
 * Reads from the settings how to reach the directory server, searches it for people and hands them
 * back as a list. The search can run directly or on a second thread while the window keeps
 * painting. The remaining functions work on its result: one checks that a person's texts fit the
 * ANSI code page, one finds a person by name.
 */
#include "desk/employees/directory_lookup.h"

#include "desk/common/settings_file.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/directory/directory.h"
#include "platform/forms/wait_cursor.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <future>

namespace desk {

namespace {

const QString Section = QStringLiteral("ExchangeServerSetting");

QString Read(const char *key, const QString &fallback)
{
    QString value = fallback;
    return ReadIniValue(Section, QLatin1String(key), value) ? value : fallback;
}

// Text that is no number, zero and negative values all give the fallback.
int ReadNumber(const char *key, int fallback)
{
    bool ok = false;
    const int value = core::Trim(Read(key, QString::number(fallback))).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

DirectorySetting ReadDirectorySetting()
{
    DirectorySetting setting;
    // Compared exactly, so "yes" leaves it off.
    setting.on = Read("Valid", QStringLiteral("No")) == QLatin1String("Yes");
    // "host:port" names its port; the Port key serves a name without one.
    const directory::ServerName server = directory::SplitServerName(Read("Name", QString()));
    setting.server = server.host;
    setting.port = server.port ? server.port : ReadNumber("Port", setting.port);
    setting.timeoutSeconds = ReadNumber("Timeout", setting.timeoutSeconds);
    return setting;
}

DirectoryList LoadDirectory(const DirectorySetting &setting)
{
    directory::Query query;
    query.host = setting.server;
    query.port = setting.port;
    query.timeout = std::chrono::seconds(setting.timeoutSeconds);
    // The order matters: text(0) to text(4) below pick the values by these positions.
    query.attributes = {QStringLiteral("cn"), QStringLiteral("mail"), QStringLiteral("department"),
                        QStringLiteral("mobile"), QStringLiteral("telephoneNumber")};
    DirectoryList list;
    for (const directory::Entry &entry : directory::Search(query)) {
        const auto text = [&entry](size_t i) { return entry[i].value_or(QString()); };
        // Names takes every entry, people only those with a name, so the two lists may differ in
        // length and must not be matched by index.
        list.names << text(0);
        if (!core::Trim(text(0)).isEmpty())
            list.people.push_back(DirectoryPerson{text(1), text(0), text(2), text(3), text(4)});
    }
    return list;
}

DirectoryList LoadDirectoryWhileBusy(const DirectorySetting &setting)
{
    forms::WaitCursor busy;
    std::future<DirectoryList> reading = std::async(std::launch::async, [setting] { return LoadDirectory(setting); });
    // User input is held back while waiting, so a click cannot start a second search inside this
    // one.
    while (reading.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // An error thrown on the other thread is rethrown here, to the caller.
    return reading.get();
}

QString PersonNotStorable(const DirectoryPerson &person)
{
    for (const QString *text : {&person.empName, &person.empMail, &person.empDept, &person.empHP, &person.empPhone}) {
        if (const QString letter = core::FirstNotInAnsi(*text); !letter.isEmpty())
            return core::NotInAnsiMessage(letter);
    }
    return {};
}

// The match is exact and the first one wins; the pointer is good only while the list lives
// unchanged.
const DirectoryPerson *FindPerson(const DirectoryList &list, const QString &name)
{
    for (const DirectoryPerson &person : list.people)
        if (person.empName == name)
            return &person;
    return nullptr;
}

} // namespace desk
