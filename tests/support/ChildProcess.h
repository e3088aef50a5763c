// A program started by a test: its own process, with its standard output and error collected,
// waited for with a deadline (so that a program that hangs fails the test instead of stopping the
// run) and killed when the test ends while it still runs.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TChildProcess {
  public:
    // Starts program with the arguments; environment: the test's, with `set` added (an empty
    // value removes the variable).
    TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& set = {}) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        Pid = ::fork();
        if (Pid < 0) throw std::runtime_error("fork failed");
        if (Pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (const auto& [name, value] : set) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            const std::string error =
                "cannot start " + program + ": " + std::strerror(errno) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(2, error.data(), error.size());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        OutFd = out[0];
        ErrFd = err[0];
    }
    ~TChildProcess() {
        if (!Status) {
            ::kill(Pid, SIGKILL);
            int ignored;
            ::waitpid(Pid, &ignored, 0);
        }
        ::close(OutFd);
        ::close(ErrFd);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid = -1;
    std::string Out, Err;
    // The largest resident set the process had, in kilobytes; known once Wait saw it end.
    long PeakKilobytes = 0;

    // Waits up to `deadline` for the process to end; its wait status, or nothing when it still
    // runs. What it wrote so far is in Out and Err.
    std::optional<int> Wait(std::chrono::milliseconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!Status) {
            Drain(20);
            int status;
            rusage usage{};
            if (::wait4(Pid, &status, WNOHANG, &usage) == Pid) {
                Status = status;
                PeakKilobytes = usage.ru_maxrss;
                Drain(0);
                while (Drain(0)) {
                }
                break;
            }
            if (std::chrono::steady_clock::now() >= end) break;
        }
        return Status;
    }

    // Waits until condition holds, reading output meanwhile; false after the deadline.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            Drain(20);
        }
        return true;
    }

    void Signal(int signal) { ::kill(Pid, signal); }

    // The exit status, or 128 + the signal that ended the process (as a shell reports it).
    static int ExitCode(int status) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    // Reads what the pipes hold, waiting up to ms for something; true when anything was read.
    bool Drain(int ms) {
        pollfd fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
        if (::poll(fds, 2, ms) <= 0) return false;
        bool any = false;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? Out : Err).append(buffer, static_cast<size_t>(got));
                any = true;
            }
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return any;
    }

    int OutFd = -1, ErrFd = -1;
    std::optional<int> Status;
};
