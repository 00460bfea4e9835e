#pragma once
// Lets a test act while another of its threads waits for a device's lock, whatever the machine's
// speed: the device itself tells when a call finds its lock held.
#include <functional>

// Sets, or with an empty function clears, what the device calls on a thread that finds its lock
// held, before that thread waits (a device's ObserveWaitsForDevice).
using TObserveDeviceWaits = std::function<void(std::function<void()> observer)>;

// Holds the device through holdDevice on a thread of its own (holdDevice calls its argument
// while it holds the device), runs handle on another thread, and once that thread waits for the
// device's lock runs whileWaiting; then lets the device go. False when handle ended without
// waiting for the lock.
bool HandleWhileTheDeviceIsHeld(const TObserveDeviceWaits& observeWaits,
                                const std::function<void(const std::function<void()>& whileHeld)>& holdDevice,
                                const std::function<void()>& handle, const std::function<void()>& whileWaiting);
