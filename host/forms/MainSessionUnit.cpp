#include "forms/MainSessionUnit.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "forms/AboutFormRulesUnit.h"
#include "forms/SettingsFlowsUnit.h"
#include "platform/DateTimeUnit.h"

TMainSession::TMainSession(TMainSessionMode mode, TMainFormService& service, TSysOption& sysOption)
    : mode_(std::move(mode)), service_(service), sysOption_(sysOption) {
  // Date and time texts without an explicit format read and write with the host's formats
  // from here on, before the request service starts.
  ApplyProcessTextFormats();
}

void TMainSession::Start(TMainWindowFront& front) {
  front_ = &front;
  Run([this] { service_.StartService([this](const std::string& line) { front_->AppendInfoLine(line); }); });
}

void TMainSession::ShowStartError() {
  if (mode_.StartError.empty()) return;
  Run([this] { throw std::runtime_error(mode_.StartError); });
}

void TMainSession::Command(TMainCommand command) {
  Run([this, command] { RunMainCommand(command, *this); });
}

bool TMainSession::CloseRequested() {
  if (ClosesWithoutPrompt()) return true;
  bool allowed = false;
  Run([this, &allowed] { allowed = CloseAllowed(*this); });
  // A stop asked for while the prompt was open closes the window all the same.
  return allowed || ClosesWithoutPrompt();
}

bool TMainSession::LogOffRequested() {
  if (ClosesWithoutPrompt()) return true;
  bool allowed = false;
  Run([this, &allowed] { allowed = CloseAllowed(*this); });
  if (allowed) CloseWithoutPrompt();
  return allowed;
}

void TMainSession::Stop() noexcept {
  Run([this] {
    if (mode_.StopWaiting) mode_.StopWaiting();
    service_.StopService();
  });
}

void TMainSession::Run(const std::function<void()>& action) noexcept {
  if (!unattended_ && front_ != nullptr) {
    front_->Guarded(action);
    return;
  }
  // Nobody may be at the screen: no box waits for an answer.
  std::string failure;
  try {
    action();
    return;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "Unknown error";
  }
  std::cerr << failure << std::endl;
  if (mode_.WriteLog) mode_.WriteLog(failure);
}

bool TMainSession::CheckAdminPassword() {
  TCheckPasswordFlow flow = CheckPasswordFlowOn(sysOption_);
  return front_->ShowDialog(flow);
}

void TMainSession::ShowOptions() {
  if (mode_.ShowOptions) mode_.ShowOptions();
}

void TMainSession::ShowChangePassword() {
  TChangePasswordFlow flow = ChangePasswordFlowOn(sysOption_);
  front_->ShowDialog(flow);
}

void TMainSession::Test() {
  if (mode_.Test) mode_.Test(*front_);
}

void TMainSession::ShowAbout() {
  TAboutFlow flow(mode_.Title);
  front_->ShowDialog(flow);
}

void TMainSession::RequestClose() { front_->RequestClose(); }
