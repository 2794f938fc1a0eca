#pragma once

#include <QString>
#include <stdexcept>

namespace core {

// A run-time error as the desk code traps it: a number and a description.
// The desk's handlers catch this type; layers below the desk never throw it
// for anything but a failure the desk is meant to see.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(long number, const QString &description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description)
    {
    }

    long Number() const { return number_; }
    const QString &Description() const { return description_; }

private:
    long number_;
    QString description_;
};

// Error numbers the desk code tests for.
namespace errors {
inline constexpr long Unspecified = -2147467259;    // 0x80004005: provider could not open or run
inline constexpr long ErrorsOccurred = -2147217865; // 0x80040E37: table or object not found
inline constexpr long Overflow = 6;                 // a value too large for its type
inline constexpr long TypeMismatch = 13;
inline constexpr long InvalidProcedureCall = 5;
inline constexpr long FileNotFound = 53;
inline constexpr long InvalidUseOfNull = 94;
inline constexpr long OutOfMemory = 7;
inline constexpr long PathFileAccess = 75;   // a file or folder could not be opened or made
inline constexpr long BadData = -2146893819; // 0x80090005: protected data damaged or under another key
} // namespace errors

} // namespace core
