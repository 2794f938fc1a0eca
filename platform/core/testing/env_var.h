#pragma once

// For tests: an environment variable set (or, with a null value, unset) for
// the life of the object, then put back as it was.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace core::testing {

class EnvVar {
public:
    EnvVar(const char *name, const QByteArray &value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvVar()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    const char *name_;
    std::optional<QByteArray> saved_;
};

} // namespace core::testing
