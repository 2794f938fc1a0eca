// Reading the desk's settings one key at a time, as its windows do.
#include "platform/core/profile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

namespace {

// A settings file of sections x keys, left alone long enough for its reads
// to be kept.
struct SettingsFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("calvane.ini"));

    SettingsFile(int sections, int keys)
    {
        QByteArray text;
        for (int s = 0; s < sections; ++s) {
            text += "[Section" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < keys; ++k)
                text += "Key" + QByteArray::number(k) + "=value of key " + QByteArray::number(k) + "\r\n";
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
};

void BM_ReadEveryKey(benchmark::State &state)
{
    const int sections = int(state.range(0));
    const SettingsFile file(sections, 10);
    for (auto _ : state)
        for (int s = 0; s < sections; ++s)
            for (int k = 0; k < 10; ++k)
                benchmark::DoNotOptimize(core::ReadProfileString(file.path, QStringLiteral("Section%1").arg(s),
                                                                 QStringLiteral("Key%1").arg(k), QString(), 150));
    state.SetItemsProcessed(state.iterations() * sections * 10);
}
BENCHMARK(BM_ReadEveryKey)->Arg(7)->Arg(100);

} // namespace
