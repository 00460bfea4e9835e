#pragma once
// Lets a test know that another of its threads has stopped to wait for a lock, so that what the
// test does next happens while it waits, whatever the machine's speed.
#include <sys/types.h>

// The calling thread's system id.
pid_t CurrentThreadId();

// Waits, at most 30 s, until thread tid of this process sleeps on a lock (a futex). False when
// it does not in that time.
bool WaitUntilWaitingForALock(pid_t tid);
