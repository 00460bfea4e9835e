/*
 * Refuses every shared-store setting by throwing before any engine exists, whatever the arguments
 * hold; the message names the setting to remove.
 */
#include "doorlock/SharedRecordStoreUnit.h"

#include "doorlock/PostgresLinkUnit.h"

std::unique_ptr<TRecordStoreEngine> MakeSharedRecordStore(const std::string&, const std::string&,
                                                          const std::atomic<bool>&, const TNote&) {
  throw ERecordStoreSetting(
      "RecordStore names a shared record store, which this build does not have: remove RecordStore from "
      "Option.ini to keep the records in Client.mdb");
}
