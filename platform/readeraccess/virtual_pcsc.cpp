/*
 * Runs a private PC/SC service with a virtual two-slot reader and the program that plays the
 * cards. The constructor first checks that this is possible, then picks two neighbouring ports,
 * writes the reader configuration and starts both processes as Child objects. If a check fails,
 * only the skip reason is set and no process exists, so callers look at SkipReason before anything
 * else. Ready then polls until both slots report a card, and the destructor stops the processes
 * before it removes their folder.
 */
#include "platform/readeraccess/virtual_pcsc.h"

#include "platform/readeraccess/qrtapi_test_support.h"

#include <PCSC/winscard.h>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qrt::test {

namespace fs = std::filesystem;

namespace {

const fs::path Pcscd = "/usr/sbin/pcscd";
const fs::path VpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

bool OtherPcscdRunning()
{
    std::ifstream pidFile("/run/pcscd/pcscd.pid");
    pid_t pid = 0;
    // Signal 0 delivers nothing and only asks whether the process can be signalled, so a stale
    // file left by a dead service does not count. The pid must be positive, because kill takes
    // zero and negative numbers as process groups.
    return pidFile >> pid && pid > 0 && ::kill(pid, 0) == 0;
}

// Tries to bind the port on all interfaces, so a listener on any local address makes it count as
// taken. No socket option relaxes this.
bool PortFree(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// The driver listens on a port and the next one. Ports the kernel hands out
// to outgoing connections are avoided: with the servers of a parallel test run
// any fixed port there is sooner or later some connection's local end.
uint16_t FreeReaderPorts()
{
    // The usual Linux default, which stays in place when the file cannot be opened.
    int firstEphemeral = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> firstEphemeral;
    // Searches at most 8000 ports below the ephemeral range, in pairs. With 32768 that is low =
    // 24768 and span = 4000, the last pair being 32766 and 32767. If the range starts at 1024 or
    // lower, no pair is left and the result is 0.
    const int low = std::max(1024, firstEphemeral - 8000);
    const int span = (firstEphemeral - low) / 2;
    if (span <= 0)
        return 0;
    // Starting at a place that depends on the pid keeps parallel test processes from trying the
    // same pair first: pid 12345 with span 4000 starts at 345, port 25458. The modulo in the loop
    // wraps round, so each pair is tried once.
    const int start = ::getpid() % span;
    for (int i = 0; i < span; ++i) {
        const auto port = static_cast<uint16_t>(low + 2 * ((start + i) % span));
        if (PortFree(port) && PortFree(port + 1))
            return port;
    }
    return 0;
}

} // namespace

// SIGTERM at scope exit, and at the death of the process that started it,
// so that no service outlives a crashed test.
class Child {
public:
    Child(std::vector<std::string> argv, const fs::path &log)
    {
        // The parent returns with the child's pid. A failed fork leaves -1, which the destructor
        // takes as nothing to stop.
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Opened in the child, so the parent's own output is untouched; both output streams of the
        // program go to this one file.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char *> args;
        for (auto &a : argv)
            args.push_back(a.data());
        // execv needs the closing null. It returns only on failure, and _exit then ends the child
        // without running the exit handlers copied from the parent.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }

    ~Child()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT); // a silenced one takes its SIGTERM
        // Gives the process about 5 seconds, 50 rounds of 100 ms, before SIGKILL. The waitpid
        // calls also reap it, so no zombie stays behind.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // A copy would signal and reap the same pid a second time.
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // SIGSTOP, SIGCONT: the signal is sent, and awaited until every thread
    // of the process is stopped, or none is.
    void Signal(int signal) const
    {
        ::kill(pid_, signal);
        const bool stop = signal == SIGSTOP;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The wait gives up after 5 seconds without reporting it, so a process that is gone cannot
        // hang the caller.
        while (AllStopped() != stop && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    // Whether every thread is stopped; false when one runs.
    bool AllStopped() const
    {
        const fs::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        std::error_code error;
        for (const auto &task : fs::directory_iterator(tasks, error)) {
            std::ifstream stat(task.path() / "stat");
            const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
            // The state follows the command name, which is in parentheses.
            const auto close = line.rfind(')');
            // In "12 (a) b) T 1" the last parenthesis closes the name, which may itself contain
            // one, and the state stands two characters further on. A thread that ended meanwhile
            // gives an empty line and counts as not stopped.
            if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T')
                return false;
        }
        // An unreadable task folder makes the loop empty, which must not pass for all threads
        // stopped.
        return !error;
    }

    pid_t pid_ = -1;
};

VirtualPcsc::VirtualPcsc(const std::string &cardProgram)
{
    if (!fs::exists(Pcscd) || !fs::exists(VpcdDriver)) {
        skipReason_ = "pcscd or the virtual reader driver is not installed";
        return;
    }
    if (OtherPcscdRunning()) {
        skipReason_ = "a PC/SC service not started by this test is running";
        return;
    }
    const uint16_t port = FreeReaderPorts();
    if (port == 0) {
        skipReason_ = "no free port pair for the virtual reader";
        return;
    }
    dir_ = fs::temp_directory_path() / ("qrtapi-pcsc-" + std::to_string(::getpid()));
    // Has to exist before the children start, since their log files are opened inside dir_.
    fs::create_directories(dir_ / "reader.conf.d");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // pcscd reads it. The one port given here stands for the pair, as the driver also listens on
    // the next.
    std::ofstream(dir_ / "reader.conf.d" / "vpcd")
        << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:" << port << "\nLIBPATH " << VpcdDriver.string()
        << "\nCHANNELID " << port << "\n";
    // With -f the service stays in the foreground, so the forked pid remains the service's own and
    // can be stopped and signalled.
    pcscd_ = std::make_unique<Child>(
        std::vector<std::string>{Pcscd.string(), "-f", "-c", (dir_ / "reader.conf.d").string()}, dir_ / "pcscd.log");
    card_ = std::make_unique<Child>(std::vector<std::string>{cardProgram, "--profile", DemoProfilePath(), "--card-port",
                                                             std::to_string(port), "--sam-port",
                                                             std::to_string(port + 1), "--wait-ms", "20000"},
                                    dir_ / "vcard.log");
}

VirtualPcsc::~VirtualPcsc()
{
    // The cards go before the service they are connected to, and both are gone before their logs
    // are removed.
    card_.reset();
    pcscd_.reset();
    if (!dir_.empty() && !keepLogs_)
        fs::remove_all(dir_);
}

// Like Resume, this needs a started service: pcscd_ is null when SkipReason is not empty.
void VirtualPcsc::Silence() { pcscd_->Signal(SIGSTOP); }

void VirtualPcsc::Resume() { pcscd_->Signal(SIGCONT); }

bool VirtualPcsc::Ready()
{
    // Longer than the 20000 ms passed to the card program, so that its own limit runs out first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each round makes a new context, as the service may not be accepting connections yet.
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
            // Zeroed states claim no knowledge of the readers, so with a timeout of 0 the call
            // reports the current state at once. The two names differ only in the slot number at
            // the end.
            SCARD_READERSTATE states[2] = {};
            states[0].szReader = "Virtual PCD 00 00";
            states[1].szReader = "Virtual PCD 00 01";
            const bool present = SCardGetStatusChange(context, 0, states, 2) == SCARD_S_SUCCESS &&
                                 (states[0].dwEventState & SCARD_STATE_PRESENT) &&
                                 (states[1].dwEventState & SCARD_STATE_PRESENT);
            SCardReleaseContext(context);
            if (present)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

} // namespace qrt::test
