// SPDX-License-Identifier: Apache-2.0
#include "tests/support/starvedthreads.h"

#include <QDir>

#include <sys/syscall.h>
#include <unistd.h>

// Holds back the process's other threads in the constructor and restores them in the destructor.
// The constructor pins the caller to its current CPU, then moves the threads listed in /proc to
// that CPU under SCHED_IDLE, keeping their former settings in others. Threads started later are
// not in that list.
StarvedThreads::StarvedThreads()
    : caller(pid_t(::syscall(SYS_gettid)))
{
    CPU_ZERO(&callerCpus);
    const int cpu = ::sched_getcpu();
    // On failure callerCpus stays empty, which tells the destructor that there is no mask to put
    // back.
    if (cpu < 0 || ::sched_getaffinity(caller, sizeof callerCpus, &callerCpus) != 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(caller, sizeof one, &one) != 0)
        return;
    active = true;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const pid_t tid = pid_t(task.toInt());
        // A tid of 0 would mean the calling thread to the sched_ calls, so names that are no
        // number are skipped too.
        if (tid == caller || tid <= 0)
            continue;
        Saved saved;
        CPU_ZERO(&saved.cpus);
        saved.policy = ::sched_getscheduler(tid);
        // A thread may end between the listing and these calls; it is passed over.
        if (saved.policy < 0 || ::sched_getparam(tid, &saved.param) != 0
            || ::sched_getaffinity(tid, sizeof saved.cpus, &saved.cpus) != 0)
            continue;
        const sched_param idle {};
        if (::sched_setaffinity(tid, sizeof one, &one) != 0 || ::sched_setscheduler(tid, SCHED_IDLE, &idle) != 0) {
            active = false;
            continue;
        }
        others.insert(tid, saved);
    }
}

StarvedThreads::~StarvedThreads()
{
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        // A thread that ended meanwhile is simply not found.
        ::sched_setscheduler(it.key(), it->policy, &it->param);
        ::sched_setaffinity(it.key(), sizeof it->cpus, &it->cpus);
    }
    if (CPU_COUNT(&callerCpus) > 0)
        ::sched_setaffinity(caller, sizeof callerCpus, &callerCpus);
}

bool StarvedThreads::isActive() const
{
    return active;
}

int StarvedThreads::count() const
{
    return others.size();
}
