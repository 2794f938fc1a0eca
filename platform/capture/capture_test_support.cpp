/*
 * Puts the capture device setting and the program folder under a test's control for the life of
 * one object. The constructor saves the variable before changing it, and the destructor puts it
 * back.
 */
#include "platform/capture/capture_test_support.h"

#include "platform/core/program_folder.h"

#include <QFile>

namespace capture::testing {

namespace {
constexpr const char *Variable = "CALVANE_CAPTURE_DEVICES";
}

DeviceSettingScope::DeviceSettingScope(std::optional<QByteArray> devices)
{
    if (qEnvironmentVariableIsSet(Variable))
        previous_ = qgetenv(Variable);
    if (devices)
        qputenv(Variable, *devices);
    else
        qunsetenv(Variable);
    core::SetProgramFolder(programFolder_.path());
}

DeviceSettingScope::~DeviceSettingScope()
{
    // Runs before programFolder_ is destroyed, which removes the directory this path named.
    core::SetProgramFolder({});
    if (previous_)
        qputenv(Variable, *previous_);
    else
        qunsetenv(Variable);
}

bool DeviceSettingScope::WriteSettingsFile(const QByteArray &contents)
{
    QFile file(programFolder_.filePath("capture.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace capture::testing
