#pragma once

// A program folder of its own for each test: settings file, data link file
// and a delivered SQLite database, made afresh.

#include "core/value.h"
#include "forms/testing.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace desk::testing {

inline const QString AdminPassword = QStringLiteral("Adm1n-pass");

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Folder() const { return dir_.path(); }
    // Makes TarroDatabase.db with the delivered rows and writes zw.udl.
    void MakeDatabase();
    // Opens the program's connection on it, as the start-up does.
    void OpenConnection();
    void WriteCompanyName(const QString &name);
    void AddAccount(const QString &id, const QString &name, int level, const core::Value &storedPassword,
                    bool modify = true, bool del = true);
    void AddVisit(const QString &id, const QString &name, const QString &badge, const QDate &day, const QTime &time,
                  bool withMaster = true);

private:
    QTemporaryDir dir_;
};

} // namespace desk::testing
