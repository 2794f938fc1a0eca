#pragma once

// The employee directory lookup of the profile window: every object of the
// directory named in the settings, read once per New, and the people among
// them (the objects with a name).

#include <QString>
#include <QStringList>

#include <vector>

namespace desk {

// Section "ExchangeServerSetting", each key read with its own default:
// "Valid" ("No"; the lookup is on only for exactly "Yes"), "Name" (the
// server, "": a host name or address, or "host:port"), "Port" (389; the
// port of a Name without one, as files written before Name took a port
// hold it) and "Timeout" (seconds, 10).
struct DirectorySetting {
    bool on = false;
    QString server;
    int port = 389;
    int timeoutSeconds = 10;
};
DirectorySetting ReadDirectorySetting();

// One person of the directory, as the name pick copies it.
struct DirectoryPerson {
    QString empMail;
    QString empName;
    QString empDept;
    QString empHP;
    QString empPhone;
};

struct DirectoryList {
    QStringList names;                   // one entry per object, "" for one without a name
    std::vector<DirectoryPerson> people; // the objects whose name is not blank, in order
};

// Reads the directory: a subtree search from the root for every object, in
// pages. Raises core::RuntimeError when the server cannot be reached or
// refuses.
DirectoryList LoadDirectory(const DirectorySetting &setting);

// The same on a worker thread, while this thread keeps painting its windows
// but holds back the user's input, under the wait cursor. Raises what the
// search raised.
DirectoryList LoadDirectoryWhileBusy(const DirectorySetting &setting);

// What the desk says of a person whose texts it cannot store (a letter
// outside Windows-1252 in any of them: core::NotInAnsiMessage), "" for one
// it can. Such a person is refused at the pick, not stored with '?' in
// place of a letter nor left to stop the employee export later.
QString PersonNotStorable(const DirectoryPerson &person);

// The first person of the name, compared as a value; null when none.
const DirectoryPerson *FindPerson(const DirectoryList &list, const QString &name);

} // namespace desk
