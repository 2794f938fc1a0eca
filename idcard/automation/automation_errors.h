#pragma once

#include "platform/core/runtime_error.h"

namespace lectora {

// The automation errors the reader object raises, with their numbers and
// descriptions.
enum class AutomationError {
    NoPort,        // 10006
    CloseFailed,   // 11006
    ResetFailed,   // 11007
    JpnReadFailed, // 11007
    JpjReadFailed, // 11009
    ImmReadFailed, // 11009
};

// An error of the reader object as its automation caller sees it: number,
// description and the source, which names where it was raised.
class ReaderError : public core::RuntimeError {
public:
    ReaderError(long number, const QString &description, QString source)
        : core::RuntimeError(number, description), source_(std::move(source))
    {
    }
    const QString &Source() const { return source_; }

private:
    QString source_;
};

// The source of an error the object raises without naming one: its
// programmatic identifier.
inline constexpr const char *DefaultSource = "Lectora.QuendelReader";

ReaderError ToReaderError(AutomationError which);

// Runs a member with its own error handler: whatever error leaves it goes
// on with its number and description, and ".QuendelReader.MyLectora_" and
// the member's name appended to its source.
template <typename Body>
auto WithMemberHandler(const char *member, Body &&body) -> decltype(body())
{
    const QString suffix = QStringLiteral(".QuendelReader.MyLectora_") + QLatin1String(member);
    try {
        return body();
    } catch (const ReaderError &e) {
        throw ReaderError(e.Number(), e.Description(), e.Source() + suffix);
    } catch (const core::RuntimeError &e) {
        throw ReaderError(e.Number(), e.Description(), QLatin1String(DefaultSource) + suffix);
    }
}

// Errors of binding the card library by name.
inline constexpr long DllFunctionNotFound = 453;

} // namespace lectora
