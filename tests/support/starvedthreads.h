// SPDX-License-Identifier: Apache-2.0
#ifndef STARVEDTHREADS_H
#define STARVEDTHREADS_H

#include <QHash>

#include <sched.h>
#include <sys/types.h>

// Makes the other threads of this process lag behind the calling one, as a loaded machine makes them
// now and then: while it lives, they run on the caller's CPU only and at idle priority, so they get a
// turn only when the caller waits. A race that needs one of them to be late then shows every time.
// Everything is put back on destruction, for the threads still there.
class StarvedThreads
{
public:
    StarvedThreads();
    ~StarvedThreads();
    StarvedThreads(const StarvedThreads &) = delete;
    StarvedThreads &operator=(const StarvedThreads &) = delete;

    // False when the threads could not be held back (they then run as before).
    bool isActive() const;
    // Other threads held back.
    int count() const;

private:
    struct Saved
    {
        cpu_set_t cpus;
        int policy = SCHED_OTHER;
        sched_param param {};
    };

    pid_t caller = 0;
    cpu_set_t callerCpus;
    bool active = false;
    QHash<pid_t, Saved> others;
};

#endif // STARVEDTHREADS_H
