/*
 * Turns text into capture settings in two steps. ReadDeviceSetting picks the text that lists
 * device sources, and ParseDeviceSetting splits it into known sources and unknown words. For a
 * source with a section, ReadSimulatedCamera fetches the section's values and
 * DescribeSimulatedCamera applies them over a default camera, while ReadEmulatedCameraName fetches
 * just a name. ReadDeviceSetting and ReadSimulatedCamera log rejected text as a warning and carry
 * on with the rest.
 */
#include "platform/capture/device_setting.h"

#include "platform/core/profile.h"
#include "platform/core/program_folder.h"

#include <QRegularExpression>
#include <algorithm>

namespace capture {

namespace {

constexpr const char *EnvironmentVariable = "CALVANE_CAPTURE_DEVICES";
constexpr const char *SettingsFile = "capture.ini";
constexpr int SettingLength = 256;
constexpr int SmallestSide = 16, LargestSide = 4096;
constexpr int FastestRate = 120, HighestTone = 20000;

struct Name {
    const char *word;
    DeviceSource source;
};
constexpr Name Names[] = {
    {"simulated", DeviceSource::Simulated},
    {"system", DeviceSource::System},
    {"emulated", DeviceSource::Emulated},
};

const QRegularExpression &Separators()
{
    // A colon is no separator, so "simulated:bench" stays one word, but a section name with a
    // blank is cut: "simulated:my bench" gives the words "simulated:my" and "bench".
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return separators;
}

// Splits at the first colon, so the section keeps any later one: "simulated:a:b" gives head
// "simulated" and section "a:b". The head matches in any case, while the section is returned as
// written.
std::optional<DeviceSourceName> NameOf(const QString &word)
{
    const qsizetype colon = word.indexOf(u':');
    const QString head = colon < 0 ? word : word.left(colon);
    const QString section = colon < 0 ? QString() : word.mid(colon + 1);
    for (const Name &n : Names) {
        if (head.compare(QLatin1String(n.word), Qt::CaseInsensitive) != 0)
            continue;
        // Only simulated and emulated devices are described by a section, and
        // it must be named.
        if (colon >= 0 && (n.source == DeviceSource::System || section.isEmpty()))
            return std::nullopt;
        return DeviceSourceName{n.source, section};
    }
    return std::nullopt;
}

// Both bounds are allowed values. Text that is not a whole decimal number is caught by ok, so it
// is not mistaken for the 0 that toInt returns on failure.
std::optional<int> NumberIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<bool> YesOrNo(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// All or nothing: one bad size gives nullopt for the whole text, and so does text of separators
// alone, so a returned list holds at least one size.
std::optional<std::vector<QSize>> SizesIn(const QString &text)
{
    // Five digits at most keep toInt within an int; 99999 still matches here and is then turned
    // down by the LargestSide check.
    static const QRegularExpression size(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    std::vector<QSize> sizes;
    for (const QString &word : text.split(Separators(), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = size.match(word);
        if (!m.hasMatch())
            return std::nullopt;
        const QSize s(m.captured(1).toInt(), m.captured(2).toInt());
        if (std::min(s.width(), s.height()) < SmallestSide || std::max(s.width(), s.height()) > LargestSide)
            return std::nullopt;
        // A repeat is dropped and the first place kept, because the order matters: the first size
        // is the one in force at start.
        if (std::find(sizes.begin(), sizes.end(), s) == sizes.end())
            sizes.push_back(s);
    }
    if (sizes.empty())
        return std::nullopt;
    return sizes;
}

bool ReadDialogs(const QString &text, Capabilities &capabilities)
{
    // Works on a copy that keeps overlay and suppliesPalettes, and writes it back only once each
    // word is known: "format colour" leaves capabilities as they were. "none" sets nothing, so
    // alone it turns all three dialogs off.
    Capabilities read = capabilities;
    read.formatDialog = read.sourceDialog = read.displayDialog = false;
    for (const QString &word : text.split(Separators(), Qt::SkipEmptyParts)) {
        const QString w = word.toLower();
        if (w == QLatin1String("format"))
            read.formatDialog = true;
        else if (w == QLatin1String("source"))
            read.sourceDialog = true;
        else if (w == QLatin1String("display"))
            read.displayDialog = true;
        else if (w != QLatin1String("none"))
            return false;
    }
    capabilities = read;
    return true;
}

} // namespace

DeviceSetting ParseDeviceSetting(const QString &text)
{
    DeviceSetting setting;
    for (const QString &word : text.split(Separators(), Qt::SkipEmptyParts)) {
        const std::optional<DeviceSourceName> name = NameOf(word);
        if (!name)
            setting.unknown << word;
        else if (std::find(setting.sources.begin(), setting.sources.end(), *name) == setting.sources.end())
            setting.sources.push_back(*name);
    }
    return setting;
}

SimulatedCamera DescribeSimulatedCamera(const QString &key, const SimulatedCameraText &text, QStringList &problems)
{
    SimulatedCamera camera;
    camera.key = key;
    // Blank text counts as absent and is passed over without a problem, leaving the default. Other
    // text goes to read, and a false from it adds an entry such as Rate "121" to problems.
    const auto use = [&](const QString &value, const char *what, auto read) {
        if (!value.trimmed().isEmpty() && !read(value))
            problems << QString("%1 \"%2\"").arg(QLatin1String(what), value);
    };
    use(text.name, "Name", [&](const QString &v) { return !(camera.name = v.trimmed()).isEmpty(); });
    use(text.version, "Version", [&](const QString &v) { return !(camera.version = v.trimmed()).isEmpty(); });
    use(text.sizes, "Sizes", [&](const QString &v) {
        const auto sizes = SizesIn(v);
        // The comma expression assigns only after a successful parse and then yields true; the
        // other lambdas that get an optional do the same.
        return sizes && (camera.sizes = *sizes, true);
    });
    use(text.dialogs, "Dialogs", [&](const QString &v) { return ReadDialogs(v, camera.capabilities); });
    use(text.overlay, "Overlay", [&](const QString &v) {
        const auto yes = YesOrNo(v);
        return yes && (camera.capabilities.overlay = *yes, true);
    });
    use(text.palettes, "Palettes", [&](const QString &v) {
        const auto yes = YesOrNo(v);
        return yes && (camera.capabilities.suppliesPalettes = *yes, true);
    });
    use(text.rate, "Rate", [&](const QString &v) {
        const auto rate = NumberIn(v, 1, FastestRate);
        return rate && (camera.framesPerSecond = *rate, true);
    });
    use(text.tone, "Tone", [&](const QString &v) {
        const auto tone = NumberIn(v, 0, HighestTone);
        return tone && (camera.toneHz = *tone, true);
    });
    return camera;
}

DeviceSetting ReadDeviceSetting()
{
    // A variable set to nothing still wins over the file, and the device list is then empty.
    const QString text = qEnvironmentVariableIsSet(EnvironmentVariable)
                             ? qEnvironmentVariable(EnvironmentVariable)
                             : core::ReadProfileString(core::ProgramFile(SettingsFile), "Capture", "Devices", "system",
                                                       SettingLength);
    DeviceSetting setting = ParseDeviceSetting(text);
    if (!setting.unknown.isEmpty())
        qWarning("capture: no device source named %s", qPrintable(setting.unknown.join(", ")));
    return setting;
}

SimulatedCamera ReadSimulatedCamera(const QString &section)
{
    const QString file = core::ProgramFile(SettingsFile);
    const auto read = [&](const char *key) {
        return core::ReadProfileString(file, section, QLatin1String(key), QString(), SettingLength);
    };
    SimulatedCameraText text{read("Name"),    read("Version"),  read("Sizes"), read("Dialogs"),
                             read("Overlay"), read("Palettes"), read("Rate"),  read("Tone")};
    // A section without a name shows under its own.
    if (text.name.trimmed().isEmpty())
        text.name = section;
    QStringList problems;
    // The section is part of the key, so two sections are two devices even when their Name values
    // are equal.
    SimulatedCamera camera = DescribeSimulatedCamera("simulated:" + section, text, problems);
    if (!problems.isEmpty())
        qWarning("capture: section [%s] of capture.ini: cannot use %s", qPrintable(section),
                 qPrintable(problems.join(", ")));
    return camera;
}

QString ReadEmulatedCameraName(const QString &section)
{
    const QString name = core::ReadProfileString(core::ProgramFile(SettingsFile), section, QStringLiteral("Name"),
                                                 QString(), SettingLength)
                             .trimmed();
    return name.isEmpty() ? section : name;
}

} // namespace capture
