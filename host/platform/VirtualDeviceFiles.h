#pragma once
// The plain files that drive a virtual device, a stand-in for hardware that a person or a test
// works by editing files. They lie in one folder, are named after the device and are read again
// on every call:
//   <name>.txt       the card: UTF-8 "Key=Value" lines (see common/KeyValueFile.h); what the keys mean
//                    is the device's affair.
//   <name>-fail.txt  each line naming an operation makes that operation fail while it is there.
//   <name>.log       the journal: one UTF-8 line per call, fields separated by tabs: the
//                    operation, its arguments in order and, for an operation with a result, the
//                    result (1 or 0); a call that failed for a reason (a value the card cannot
//                    hold, an error) ends with that reason, so that a person finds why a request
//                    got a failure or no reply.
// A card or failure file that is not a regular file, or is larger than 64 KiB, counts as missing;
// such a card file is never replaced. Temporary files that a killed program left beside the card
// file are removed when the device starts and whenever the card is written.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A flag as a device file or journal writes it: "1" or "0".
std::string Flag(bool value);

#include "platform/DeviceTextFiles.h"

// A value that the card file cannot hold as it was given: the call fails and nothing is written.
class EUnstorableValue : public std::runtime_error {
 public:
  // "cannot store <key>: <why>"
  EUnstorableValue(std::string_view key, std::string_view why);
};

class TVirtualDeviceFiles {
 public:
  // folder: where the files lie, with or without a trailing separator; name: the files' stem
  // ("encoder" gives encoder.txt, encoder-fail.txt and encoder.log).
  TVirtualDeviceFiles(const std::string& folder, const std::string& name);

  const std::string& Folder() const { return folder_; }
  // The card file's name without its folder, and with it.
  const std::string& CardFileName() const { return cardFileName_; }
  const std::string& CardFile() const { return cardFile_; }

  // Whether the failure file has a line naming the operation.
  bool FailureAsked(std::string_view operation) const;

  // The card file's bytes; none when it counts as missing. Throws EKeyValueFileError when it
  // exists but cannot be read.
  std::optional<std::string> CardText() const;
  // The card file's keys; none when it counts as missing. Throws EKeyValueFileError when it
  // cannot be read or is malformed.
  std::optional<TKeyValues> ReadCard() const;
  // The keys of a card that a call is about to rewrite: empty when there is no file. Throws
  // EKeyValueFileError, besides the errors of ReadCard, when a file is there that counts as
  // missing: it was never read, and replacing it would lose it.
  TKeyValues ReadCardForWriting() const;
  // Replaces the card file with the pairs, the whole file at once. Throws EUnstorableValue for
  // a value with a line break (it would not read back as it was given) and EKeyValueFileError
  // when the file cannot be written; either way the file keeps what it held.
  void WriteCard(const TKeyValueList& pairs) const;

  // Journals a call that has no result.
  void Journal(const std::vector<std::string>& fields) const;
  // Runs one call that has a result and journals it: the fields that journalFields gives once
  // the call has ended (so out-values show as they are after it), then the result. A call that
  // throws EUnstorableValue fails: the result is false and the reason is journaled. Any other
  // error is journaled as a failure with its reason and raised again.
  bool RunJournaled(const std::function<bool()>& call,
                    const std::function<std::vector<std::string>()>& journalFields) const;

 private:
  const std::string folder_;
  const std::string cardFileName_;
  const std::string cardFile_;
  const std::string failFile_;
  const std::string journalFile_;
};
