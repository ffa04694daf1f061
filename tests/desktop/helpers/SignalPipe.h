#pragma once

// Delivers POSIX signals to a Qt event loop: the handler only writes the signal number to a pipe
// (nothing else is async-signal-safe), and a QSocketNotifier reads it on the main thread.
// Header-only: each helper program is a single source file.

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <unistd.h>

namespace brimla::test {

class SignalPipe final : public QObject {
public:
    // Calls onSignal(number) on the main thread for each of `signalNumbers` received. One instance per
    // program.
    SignalPipe(std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal)
        : m_onSignal(std::move(onSignal))
    {
        if (::pipe2(s_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            std::perror("pipe2");
            std::exit(2);
        }
        m_notifier = new QSocketNotifier(s_fds[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char number = 0;
            while (::read(s_fds[0], &number, 1) == 1)
                m_onSignal(number);
        });
        struct sigaction action {};
        action.sa_handler = &SignalPipe::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : signalNumbers)
            sigaction(number, &action, nullptr);
    }

    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    static void handle(int number)
    {
        const int savedErrno = errno;
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const auto written = ::write(s_fds[1], &byte, 1);
        errno = savedErrno;
    }

    static inline int s_fds[2] = {-1, -1};
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace brimla::test
