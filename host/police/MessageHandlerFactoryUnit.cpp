/*
 * Picks the request handler by run mode; the caller owns the new handler.
 */
#include "police/MessageHandlerFactoryUnit.h"

#include "police/PoliceMessageHandlerUnit.h"

std::unique_ptr<TMessageHandler> NewMessageHandler(const THostContext& context) {
  if (context.RunMode == 2) return std::make_unique<TPoliceMessageHandler>(context.LogFile, context.PoliceDevice);
  return nullptr;
}
