#pragma once
// Makes the request handler of the run mode for one connection.
#include <memory>

#include "HostContext.h"
#include "service/MessageHandlerUnit.h"

// Run mode 2: a police handler on the context's police device (which may be empty) and log.
// Any other run mode: none, since no door lock or member handler exists in this program; the
// request service then closes the connection without reading it.
std::unique_ptr<TMessageHandler> NewMessageHandler(const THostContext& context);
