/*
 * Converts the status texts, reader names included, from ANSI to UTF-8 and carries over each
 * reader's card-present flag unchanged.
 */
#include "member/PcscOptionsStateUnit.h"

#include "platform/CodePage.h"

TPcscOptionsState PcscOptionsStateOf(const TPcscMemberStatus& status) {
  TPcscOptionsState state{AnsiToUtf8(status.Error), {}, AnsiToUtf8(status.ChosenReader), AnsiToUtf8(status.CardUid),
                          AnsiToUtf8(status.KeyFile)};
  for (const TPcscReaderState& reader : status.Readers) state.Readers.push_back({AnsiToUtf8(reader.Name), reader.CardPresent});
  return state;
}
