#pragma once

// A card reader object whose card the test decides: what the identity
// application holds, whether the reader opens and which call fails.

#include "idcard/automation/include/lectora/my_lectora.h"
#include "platform/core/runtime_error.h"

#include <optional>

namespace desk::testing {

class FakeCardReader : public lectora::MyLectora {
public:
    // The card's fields, at their full width as the library hands them over.
    QString name = QStringLiteral("TAN AH KOW");
    QString idNumber = QStringLiteral("800101015555");
    bool opens = true;                           // false: the port has no reader
    std::optional<core::RuntimeError> readFails; // getJPNData raises it
    bool open = false;
    // What the test learns of the object, also after it is released.
    struct Seen {
        int port = -1;
        bool released = false;
    } *seen = nullptr;

    ~FakeCardReader() override
    {
        if (seen)
            seen->released = true;
    }

    QString OpenReader(int32_t port) override
    {
        if (seen)
            seen->port = port;
        open = opens;
        return opens ? QStringLiteral("Init KRD45 Success") : QStringLiteral("Init KRD45 Failed");
    }
    void CloseReader() override { open = false; }
    void ResetReader() override {}
    int16_t isCardReady() override { return 2; }
    int16_t getJPNData(QString &, QString &, QString &, QString &mName, QString &, QString &mIDNo, QString &, QString &,
                       QString &, QDate &, QDate &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, QDate &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, lectora::Collection &) override
    {
        if (readFails)
            throw *readFails;
        mName = name.leftJustified(82, QChar(0));
        mIDNo = idNumber.leftJustified(15, QChar(0));
        return 0;
    }
    int16_t getJPJData(QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QString &,
                       QString &, QString &, QDate &, QString &, QString &, QDate &, QString &, QString &,
                       lectora::Collection &) override
    {
        return 0;
    }
    int16_t getImmigrationData(QString &, QString &, QDate &, QString &, QString &, QDate &, QString &, QString &,
                               QDate &, lectora::Collection) override
    {
        return 0;
    }
    int16_t getMEPSData(double &, lectora::Collection &) override { return 0; }
    bool getPhoto(QByteArray &, int16_t &, lectora::Collection &) override { return false; }
    int16_t getBiometricData(QString &, QString &, QString &, QString &, lectora::Collection &) override { return 0; }
    bool isClosed() override { return !open; }
    int32_t ReaderNo() override { return 0; }
    int16_t PortNo() override { return int16_t(seen ? seen->port : -1); }
};

} // namespace desk::testing
