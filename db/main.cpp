// calvane-db: makes a delivered database. See calvane-db --help.
#include "db/command_line.h"
#include "db/create_command.h"

#include "platform/core/runtime_error.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

// Exit status: 0 for success or help, 1 when a command fails, 2 when the command line is refused
// before any command runs.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    schema::ToolOptions options;
    try {
        // arguments() needs the application object made above; mid(1) drops the program's own
        // name.
        options = schema::ParseCommandLine(app.arguments().mid(1));
    } catch (const core::RuntimeError &e) {
        // A bad argument: the reason on one line, then how to call it.
        std::fprintf(stderr, "calvane-db: %s\n%s\n", qPrintable(e.Description().simplified()),
                     qPrintable(schema::UsageText()));
        return 2;
    }
    try {
        // Help is answered before the command is looked at, so asking for it runs neither create
        // nor upgrade.
        if (options.help) {
            std::puts(qPrintable(schema::HelpText()));
            return 0;
        }
        const bool upgrade = options.command == schema::ToolOptions::Command::Upgrade;
        // A command other than Upgrade takes the create path.
        std::puts(qPrintable(upgrade ? schema::RunUpgrade(options) : schema::RunCreate(options, QDate::currentDate())));
        return 0;
    } catch (const core::RuntimeError &e) {
        std::fprintf(stderr, "calvane-db: %s\n", qPrintable(e.Description()));
        return 1;
    }
}
