// A child process for the runner tests: it writes what its arguments ask, in order.
//   out:N        N bytes of 'a'..'z' to standard output in one write
//   text:T       T to standard output;   err:T   T to standard error
//   hex:HH..     raw bytes to standard output
//   sleep:MS     pause
//   onint:T      from now on SIGINT (Ctrl+C) writes T to standard output and ends the child with status 0
//   ignoreint    from now on SIGINT is ignored
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static std::string g_onInterrupt;

static void onInterrupt(int)
{
    // write and _exit only: both are safe in a signal handler.
    (void)!::write(1, g_onInterrupt.data(), g_onInterrupt.size());
    ::_exit(0);
}

static void writeAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The C runtime's text mode would write "\n" as CR LF; the tests ask for exact bytes.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        const std::string verb = arg.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
        if (verb == "out") {
            std::string s(std::stoul(value), 'a');
            for (size_t k = 0; k < s.size(); ++k)
                s[k] = static_cast<char>('a' + k % 26);
            writeAll(1, s);
        } else if (verb == "outhex") { // outhex:N:HH.. — N letters and raw bytes in one write
            const auto second = value.find(':');
            std::string s(std::stoul(value.substr(0, second)), 'a');
            for (size_t k = 0; k < s.size(); ++k)
                s[k] = static_cast<char>('a' + k % 26);
            const std::string hex = value.substr(second + 1);
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                s += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
            writeAll(1, s);
        } else if (verb == "text") {
            writeAll(1, value);
        } else if (verb == "err") {
            writeAll(2, value);
        } else if (verb == "hex") {
            std::string s;
            for (size_t k = 0; k + 1 < value.size(); k += 2)
                s += static_cast<char>(std::stoi(value.substr(k, 2), nullptr, 16));
            writeAll(1, s);
        } else if (verb == "onint") {
            g_onInterrupt = value;
            std::signal(SIGINT, onInterrupt);
        } else if (verb == "ignoreint") {
            std::signal(SIGINT, SIG_IGN);
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        }
    }
    return 0;
}
