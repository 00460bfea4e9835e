#pragma once
// The shared record store that a RecordStore setting names: PostgreSQL, on Linux and Windows.
#include <atomic>
#include <memory>
#include <string>

#include "doorlock/RecordStoreEngineUnit.h"

// The engine for the connection string, with its outbox at outboxPath. Throws ERecordStoreSetting
// for a setting this build cannot serve.
std::unique_ptr<TRecordStoreEngine> MakeSharedRecordStore(const std::string& connectionString,
                                                          const std::string& outboxPath,
                                                          const std::atomic<bool>& stopping, const TNote& note);
