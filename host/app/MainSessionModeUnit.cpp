/*
 * Fills the session's mode with callbacks that hold the context by reference, so the context must
 * outlive the session, while the title and StartError are taken once, here.
 */
#include "app/MainSessionModeUnit.h"

#include "app/RunModeTableUnit.h"

TMainSessionMode MainSessionMode(THostContext& context) {
  const TRunModeEntry& entry = RunModeEntry(context.RunMode);
  // Copies the char8_t title byte by byte, so it stays UTF-8.
  return TMainSessionMode{
      .Title = std::string(entry.Title.begin(), entry.Title.end()),
      .ShowOptions = [&context, showOptions = entry.ShowOptions] { showOptions(context); },
      .Test = [&context, test = entry.Test](TDialogFront& front) { test(context, front); },
      .WriteLog = [&context](const std::string& line) { context.LogFile.WriteLog(line); },
      .StartError = context.RecordStore.SettingError(),
      .StopWaiting = [&context] { context.RecordStore.StopWaiting(); },
  };
}
