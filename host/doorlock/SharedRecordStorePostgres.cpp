/*
 * Answers the request for a shared store with the PostgreSQL engine, handing connection string,
 * outbox path, stop flag and note on unchanged.
 */
#include "doorlock/SharedRecordStoreUnit.h"

#include "doorlock/PostgresRecordStoreUnit.h"

std::unique_ptr<TRecordStoreEngine> MakeSharedRecordStore(const std::string& connectionString,
                                                          const std::string& outboxPath,
                                                          const std::atomic<bool>& stopping, const TNote& note) {
  return std::make_unique<TPostgresRecordStore>(connectionString, outboxPath, stopping, note);
}
