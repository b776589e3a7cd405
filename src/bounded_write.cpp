#include "bounded_write.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace {

constexpr int BOUND_SIGNAL = SIGALRM;

timer_t boundTimer;
bool boundTimerMade = false;
volatile sig_atomic_t boundExpired = 0;

void OnBoundExpired(int /*signal*/)
{
    boundExpired = 1;
}

}  // namespace

// A timer that signals this thread alone, so the write it ends is the caller's own; without
// SA_RESTART the write comes back, with what it took or EINTR.
bool StartBoundedWrites()
{
    if (boundTimerMade)
        return true;
    struct sigaction action = {};
    action.sa_handler = OnBoundExpired;
    sigemptyset(&action.sa_mask);
    if (sigaction(BOUND_SIGNAL, &action, nullptr) != 0)
        return false;
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = BOUND_SIGNAL;
    event._sigev_un._tid = gettid();  // sigev_notify_thread_id, unnamed in older glibc
    boundTimerMade = timer_create(CLOCK_MONOTONIC, &event, &boundTimer) == 0;
    return boundTimerMade;
}

ssize_t BoundedWrite(int fd, const char* bytes, std::size_t length, bool& expired)
{
    boundExpired = 0;
    itimerspec arm = {{0, 0}, {0, BOUNDED_WRITE_NS}};
    timer_settime(boundTimer, 0, &arm, nullptr);
    const ssize_t written = write(fd, bytes, length);
    const int error = errno;
    const itimerspec disarm = {};
    timer_settime(boundTimer, 0, &disarm, nullptr);
    expired = boundExpired != 0;
    errno = error;
    return written;
}
