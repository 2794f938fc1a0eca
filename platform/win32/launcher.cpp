/*
 * Starts and ends programs, or in recording mode only notes the launches, and keeps the viewer
 * program for each file extension. One mutex guards all of this state. Real children are
 * remembered in started, recorded launches in recorded, and EndLaunchedProgram searches the list
 * that fits the current mode.
 */
#include "platform/win32/launcher.h"

#include <map>
#include <mutex>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace win32 {
namespace {

std::mutex lock;
bool recordingOn = false;
std::vector<LaunchLedger::Launch> recorded;
std::vector<pid_t> started;
std::map<std::string, std::string> viewers;

// Changes ASCII letters only, whatever the locale, so .avi and .AVI are one key.
std::string Folded(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace

DWORD LaunchProgram(const std::string &program, const std::vector<std::string> &arguments)
{
    if (program.empty())
        return 0;
    std::lock_guard guard(lock);
    if (recordingOn) {
        // Ids count from 1, since 0 means the launch failed.
        const DWORD id = static_cast<DWORD>(recorded.size() + 1);
        recorded.push_back({program, arguments, id, false});
        return id;
    }
    std::vector<char *> argv;
    std::string name = program;
    argv.push_back(name.data());
    // argv needs writable strings. The copies are complete before pointers into them are taken, so
    // no pointer is left behind by a growing vector.
    std::vector<std::string> copies = arguments;
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t process = 0;
    if (posix_spawn(&process, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    started.push_back(process);
    return static_cast<DWORD>(process);
}

BOOL EndLaunchedProgram(DWORD process)
{
    std::lock_guard guard(lock);
    if (recordingOn) {
        for (LaunchLedger::Launch &launch : recorded) {
            if (launch.process == process && !launch.ended) {
                launch.ended = true;
                return TRUE;
            }
        }
        return FALSE;
    }
    for (auto it = started.begin(); it != started.end(); ++it) {
        if (static_cast<DWORD>(*it) == process) {
            kill(*it, SIGTERM);
            // Collects the exit status so that the ended child does not stay as a zombie; the call
            // waits until it has exited.
            waitpid(*it, nullptr, 0);
            started.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void SetFileViewer(const std::string &extension, const std::string &program)
{
    std::lock_guard guard(lock);
    if (program.empty())
        viewers.erase(Folded(extension));
    else
        viewers[Folded(extension)] = program;
}

std::string FileViewer(const std::string &extension)
{
    std::lock_guard guard(lock);
    const auto it = viewers.find(Folded(extension));
    return it == viewers.end() ? std::string() : it->second;
}

void LaunchLedger::SetRecording(bool on)
{
    std::lock_guard guard(lock);
    recordingOn = on;
    // Switching either way starts from an empty list, so read Launches before turning recording
    // off.
    recorded.clear();
}

bool LaunchLedger::Recording()
{
    std::lock_guard guard(lock);
    return recordingOn;
}

std::vector<LaunchLedger::Launch> LaunchLedger::Launches()
{
    std::lock_guard guard(lock);
    return recorded;
}

} // namespace win32
