#pragma once
// Lets a test know that another of its threads has stopped to wait for a lock, so that what the
// test does next happens while it waits, whatever the machine's speed.
#include <sys/types.h>

#include <functional>

// The calling thread's system id.
pid_t CurrentThreadId();

// Waits, at most 30 s, until thread tid of this process sleeps on a lock (a futex). False when
// it does not in that time.
bool WaitUntilWaitingForALock(pid_t tid);

// Holds the device through holdDevice on a thread of its own (holdDevice calls its argument
// while it holds the device), runs handle on another thread, and once that thread waits for the
// device's lock runs whileWaiting; then lets the device go. False when handle's thread never
// waited for the lock.
bool HandleWhileTheDeviceIsHeld(const std::function<void(const std::function<void()>& whileHeld)>& holdDevice,
                                const std::function<void()>& handle, const std::function<void()>& whileWaiting);
