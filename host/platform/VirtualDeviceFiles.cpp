/*
 * Keeps a virtual device's state in files that share a stem: the card as key-value pairs, a list
 * of operation names for FailureAsked, and a journal. No file contents are held in the object; the
 * methods go through the paths built at construction. RunJournaled wraps an operation so that its
 * outcome is recorded whether it returns or throws.
 */
#include "platform/VirtualDeviceFiles.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/WholeFile.h"

std::string Flag(bool value) { return value ? "1" : "0"; }

EUnstorableValue::EUnstorableValue(std::string_view key, std::string_view why)
    : std::runtime_error("cannot store " + std::string(key) + ": " + std::string(why)) {}

// The name "reader" gives reader.txt, reader-fail.txt and reader.log. cardFile_ is built from
// cardFileName_, which must therefore be declared before it in the class.
TVirtualDeviceFiles::TVirtualDeviceFiles(const std::string& folder, const std::string& name)
    : folder_(folder),
      cardFileName_(name + ".txt"),
      cardFile_((std::filesystem::path(folder) / cardFileName_).string()),
      failFile_((std::filesystem::path(folder) / (name + "-fail.txt")).string()),
      journalFile_((std::filesystem::path(folder) / (name + ".log")).string()) {
  RemoveAbandonedTemporaryFiles(cardFile_);
}

bool TVirtualDeviceFiles::FailureAsked(std::string_view operation) const {
  for (const std::string& line : ReadLineListFile(failFile_))
    if (line == operation) return true;
  return false;
}

std::optional<std::string> TVirtualDeviceFiles::CardText() const { return ReadSmallFile(cardFile_); }

std::optional<TKeyValues> TVirtualDeviceFiles::ReadCard() const { return ReadKeyValueFile(cardFile_); }

TKeyValues TVirtualDeviceFiles::ReadCardForWriting() const {
  std::optional<TKeyValues> keys = ReadCard();
  std::error_code ignored;
  // An absent card gives an empty set to start from, while one that exists but cannot be parsed
  // throws, so that a caller does not overwrite it.
  if (!keys && std::filesystem::exists(cardFile_, ignored))
    throw EKeyValueFileError(cardFile_ + " is not a card file that can be read; it is left as it is");
  return keys.value_or(TKeyValues{});
}

void TVirtualDeviceFiles::WriteCard(const TKeyValueList& pairs) const {
  // All values are checked before the file is touched, so a refusal leaves the stored card as it
  // was.
  for (const auto& [key, value] : pairs)
    if (value.find_first_of("\r\n") != std::string::npos) throw EUnstorableValue(key, "a line break");
  WriteKeyValueFile(cardFile_, pairs);
}

void TVirtualDeviceFiles::Journal(const std::vector<std::string>& fields) const {
  // The journal is a record for people; a call does not fail because it could not be kept.
  AppendJournalLine(journalFile_, fields);
}

bool TVirtualDeviceFiles::RunJournaled(const std::function<bool()>& call,
                                       const std::function<std::vector<std::string>()>& journalFields) const {
  // journalFields is called only after the operation has ended, so it can report what the call
  // produced. Fields {"Write", "5"} become Write, 5, 1 on success and Write, 5, 0 plus the reason
  // when an exception ended it.
  const auto journal = [&](bool result, const char* reason) {
    std::vector<std::string> fields = journalFields();
    fields.push_back(Flag(result));
    if (reason != nullptr) fields.emplace_back(reason);
    Journal(fields);
  };
  bool result = false;
  try {
    result = call();
  } catch (const EUnstorableValue& refusal) {
    journal(false, refusal.what());
    return false;
  } catch (const std::exception& error) {
    journal(false, error.what());
    throw;
  } catch (...) {
    journal(false, "unknown error");
    throw;
  }
  // Stays outside the try, so an exception from journalling a finished call is not recorded as the
  // call's own failure.
  journal(result, nullptr);
  return result;
}
