// The main window's life without any toolkit, as both fronts run it: the service's start and its
// errors, the commands, the close request and the log-off with the password, the stop, and the
// stop that nobody watches.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturedStandardError.h"
#include "FakeFormView.h"
#include "TempFolder.h"
#include "forms/MainSessionUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "platform/CodePage.h"

namespace {

// What the service was asked; each call fails with its text where one is set.
class TFakeService final : public TMainFormService {
 public:
  // Appends its line before it may throw, so a failed start still leaves "started" in the memo.
  void StartService(TInfoLine appendInfoLine) override {
    Calls.push_back("start");
    appendInfoLine("started");
    if (!StartFailure.empty()) throw std::runtime_error(StartFailure);
  }
  void StopService() override {
    // Recorded before the failure is thrown, so Calls shows the attempt as well.
    Calls.push_back("stop");
    if (!StopFailure.empty()) throw std::runtime_error(StopFailure);
  }

  std::string StartFailure;
  std::string StopFailure;
  // A reference to the fixture's list, which the session's mode writes to as well; that gives one
  // common order for service calls and commands.
  std::vector<std::string>& Calls;
  explicit TFakeService(std::vector<std::string>& calls) : Calls(calls) {}
};

// The window as the session sees it. A dialog is answered by Answer, on a form of its own, as a
// user would; the dialogs shown, the boxes and the errors are kept in order.
class TFakeWindow final : public TMainWindowFront {
 public:
  void AppendInfoLine(const std::string& ansiLine) override { Memo.push_back(ansiLine); }
  // Only counts. The window is not closed and CloseRequested isn't called back, so a test makes
  // that call itself.
  void RequestClose() override { ++CloseRequests; }
  bool Guarded(const std::function<void()>& action) override { return Form.Guarded(action); }
  // The flow fills a fresh view through Create before Answer sees it. Without an Answer the dialog
  // returns false, as a cancelled one does.
  bool ShowDialog(TDialogFlow& flow) override {
    Dialogs.push_back(std::string(flow.Table().Name));
    TFakeView dialog;
    flow.Create(dialog);
    return Answer ? Answer(flow, dialog) : false;
  }
  void ShowMessage(const TFormMessage& message) override { Form.Messages.push_back(message); }
  std::string ApplicationTitle() const override { return "Title"; }

  std::function<bool(TDialogFlow& flow, TFakeView& dialog)> Answer;
  TFakeView Form;
  std::vector<std::string> Memo;
  std::vector<std::string> Dialogs;
  int CloseRequests = 0;
};

// Types the password into the prompt and clicks OK.
std::function<bool(TDialogFlow&, TFakeView&)> TypePassword(const std::string& typed) {
  // Captures the text by value, because the function outlives the call that made it. A wrong
  // password gives a step other than Accept, and so false.
  return [typed](TDialogFlow& flow, TFakeView& dialog) {
    dialog.Texts["edtPswd"] = typed;
    return flow.Click("btnOK", dialog) == TDialogStep::Accept;
  };
}


class MainSession : public testing::Test {
 protected:
  // The folder is new and holds no Option.ini, so the password in force is the default one.
  MainSession() { sysOption_.Load(); }

  // A session whose mode records its commands and log lines in Calls and Log.
  TMainSessionMode Mode(std::string startError = {}) {
    return TMainSessionMode{
        .Title = "TavrinMovo公安接口",
        .ShowOptions = [this] { Calls.push_back("options"); },
        .Test = [this](TDialogFront& front) { Calls.push_back(&front == &Window ? "test on the window" : "test"); },
        .WriteLog = [this](const std::string& line) { Log.push_back(line); },
        .StartError = std::move(startError),
        .StopWaiting = [this] { Calls.push_back("stop waiting"); },
    };
  }

  TTempFolder folder_;
  TSysOption sysOption_{(folder_ / "Option.ini").string()};
  std::vector<std::string> Calls;
  std::vector<std::string> Log;
  // Declared after Calls, which it refers to; members are built in the order of declaration.
  TFakeService Service{Calls};
  TFakeWindow Window;
  // Converted to UTF-8, the encoding in which the tests type text into the views.
  const std::string Password = AnsiToUtf8(DefaultAdminPassword());
};

TEST_F(MainSession, StartsTheServiceIntoTheMemoAndStopsItWithTheWaitsCutShort) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  session.ShowStartError();
  session.Stop();
  // The waits are cut short before the service is stopped; in the reverse order the stop could
  // have to sit them out.
  EXPECT_EQ(Calls, (std::vector<std::string>{"start", "stop waiting", "stop"}));
  EXPECT_EQ(Window.Memo, std::vector<std::string>{"started"});
  EXPECT_TRUE(Window.Form.Errors.empty());
  EXPECT_TRUE(Log.empty());
}

TEST_F(MainSession, StartAndStopErrorsAreShownInTheErrorBoxAndTheWindowRunsOn) {
  Service.StartFailure = "could not listen on port 8885";
  Service.StopFailure = "Terminate Thread Timeout";
  TMainSession session(Mode("refused setting"), Service, sysOption_);
  // Capturing begins before the start, so the empty text checked at the end covers all three
  // errors: with a user present they go to the box alone.
  const TCapturedStandardError captured;
  session.Start(Window);
  session.ShowStartError();
  session.Command(TMainCommand::Test);
  session.Stop();
  // In order: the failed start, the mode's own start error from ShowStartError, the failed stop.
  // The test command in between ran without adding one.
  EXPECT_EQ(Window.Form.Errors, (std::vector<std::string>{"could not listen on port 8885", "refused setting",
                                                          "Terminate Thread Timeout"}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"start", "test on the window", "stop waiting", "stop"}));
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(captured.Text(), "");
}

// Nobody may be at the screen (a termination signal): no box, the failures on standard error
// and in the log, on both fronts alike.
TEST_F(MainSession, UnattendedTheErrorsGoToStandardErrorAndTheLogAndNoBoxOpens) {
  Service.StartFailure = "could not listen on port 8885";
  Service.StopFailure = "Terminate Thread Timeout";
  TMainSession session(Mode("refused setting"), Service, sysOption_);
  // Set before Start, so that the very first failure already goes to standard error and the log.
  session.SetUnattended();
  const TCapturedStandardError captured;
  session.Start(Window);
  session.ShowStartError();
  // Agrees without a password: the empty list of dialogs checked below shows that no prompt was
  // opened.
  EXPECT_TRUE(session.CloseRequested());
  session.Stop();
  EXPECT_TRUE(Window.Form.Errors.empty());
  EXPECT_TRUE(Window.Dialogs.empty());
  EXPECT_EQ(Log,
            (std::vector<std::string>{"could not listen on port 8885", "refused setting", "Terminate Thread Timeout"}));
  EXPECT_EQ(captured.Text(), "could not listen on port 8885\nrefused setting\nTerminate Thread Timeout\n");
}

struct TCloseCase {
  const char* Name;
  // "right" is a marker that the test replaces with the real password; other text is typed as it
  // stands.
  const char* Typed;  // nullptr: the prompt is cancelled
  bool Closes;
};

class MainSessionClose : public MainSession, public testing::WithParamInterface<TCloseCase> {};

TEST_P(MainSessionClose, AClosesOnlyWithThePassword) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  // With a null Typed, Answer stays unset and the fake window returns false, which is the
  // cancelled prompt.
  if (GetParam().Typed != nullptr) Window.Answer = TypePassword(GetParam().Typed == std::string("right") ? Password : GetParam().Typed);
  EXPECT_EQ(session.CloseRequested(), GetParam().Closes);
  EXPECT_EQ(Window.Dialogs, std::vector<std::string>{"CheckPasswordForm"});
  // Exit only asks the window to close; the window then asks as above.
  session.Command(TMainCommand::Exit);
  EXPECT_EQ(Window.CloseRequests, 1);
  // Still the one prompt from the direct call above: the command itself opened none.
  EXPECT_EQ(Window.Dialogs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainSessionClose,
                         testing::Values(TCloseCase{"Right", "right", true}, TCloseCase{"Wrong", "guess", false},
                                         TCloseCase{"Cancelled", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainSession, AStopAskedForWhileThePromptIsOpenClosesAllTheSame) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  // Returns false like a cancelled prompt, yet the close below must succeed, so the session has to
  // look at the stop request again after the prompt returns.
  Window.Answer = [&session](TDialogFlow&, TFakeView&) {
    session.CloseWithoutPrompt();
    return false;
  };
  EXPECT_TRUE(session.CloseRequested());
  // From here on without the prompt.
  EXPECT_TRUE(session.CloseRequested());
  // One dialog for two close requests: the second was granted without asking.
  EXPECT_EQ(Window.Dialogs.size(), 1u);
}

TEST_F(MainSession, AnAgreedLogOffClosesWithoutAskingAgainARefusedOneVetoes) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  Window.Answer = TypePassword("guess");
  EXPECT_FALSE(session.LogOffRequested());
  // A refused log-off must leave no trace, or the next close would pass without a password.
  EXPECT_FALSE(session.ClosesWithoutPrompt());
  Window.Answer = TypePassword(Password);
  EXPECT_TRUE(session.LogOffRequested());
  EXPECT_TRUE(session.ClosesWithoutPrompt());
  EXPECT_TRUE(session.CloseRequested());
  // Both dialogs belong to the two log-off requests; the close after them added none.
  EXPECT_EQ(Window.Dialogs.size(), 2u);
}

struct TCommandCase {
  const char* Name;
  TMainCommand Command;
  const char* Typed;  // the password prompt's answer; nullptr: cancelled
  // The dialogs expected in order, the password prompt included; a command that asks for no
  // password lists no CheckPasswordForm.
  std::vector<std::string> Dialogs;
  std::vector<std::string> Calls;
};

class MainSessionCommand : public MainSession, public testing::WithParamInterface<TCommandCase> {};

TEST_P(MainSessionCommand, RunsTheCommandAfterThePasswordWhereItAsksForOne) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  // Drops the "start" recorded by Start, so that only what the command does is compared.
  Calls.clear();
  const std::string typed = GetParam().Typed == nullptr ? "" : GetParam().Typed;
  Window.Answer = [&](TDialogFlow& flow, TFakeView& dialog) {
    // One Answer serves both dialogs and tells them apart by name: the prompt gets the row's
    // password, the change dialog the same new password in both fields.
    if (flow.Table().Name == std::string_view("CheckPasswordForm"))
      return GetParam().Typed != nullptr && TypePassword(typed == "right" ? Password : typed)(flow, dialog);
    dialog.Texts = {{"edtPswd", "新"}, {"edtConfirmPswd", "新"}};
    return flow.Click("btnOK", dialog) == TDialogStep::Accept;
  };
  session.Command(GetParam().Command);
  EXPECT_EQ(Window.Dialogs, GetParam().Dialogs);
  EXPECT_EQ(Calls, GetParam().Calls);
  EXPECT_TRUE(Window.Form.Errors.empty());
}

// Test and About have no typed password and still run, which shows that they don't ask.
// ChangePassword records no call, since the session handles it without the mode's functions.
INSTANTIATE_TEST_SUITE_P(
    Commands, MainSessionCommand,
    testing::Values(
        TCommandCase{"Options", TMainCommand::Options, "right", {"CheckPasswordForm"}, {"options"}},
        TCommandCase{"OptionsRefused", TMainCommand::Options, "guess", {"CheckPasswordForm"}, {}},
        TCommandCase{"ChangePassword", TMainCommand::ChangePassword, "right",
                     {"CheckPasswordForm", "ChangePasswordForm"}, {}},
        TCommandCase{"ChangePasswordCancelled", TMainCommand::ChangePassword, nullptr, {"CheckPasswordForm"}, {}},
        TCommandCase{"Test", TMainCommand::Test, nullptr, {}, {"test on the window"}},
        TCommandCase{"About", TMainCommand::About, nullptr, {"AboutForm"}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Changes the password through the dialogs, then closes with the old and the new one on the same
// session, so the prompt must check the current setting and not a value kept from the start.
TEST_F(MainSession, TheChangedPasswordIsTheOneThePromptChecksThen) {
  TMainSession session(Mode(), Service, sysOption_);
  session.Start(Window);
  Window.Answer = [&](TDialogFlow& flow, TFakeView& dialog) {
    if (flow.Table().Name == std::string_view("CheckPasswordForm")) return TypePassword(Password)(flow, dialog);
    dialog.Texts = {{"edtPswd", "新密码"}, {"edtConfirmPswd", "新密码"}};
    return flow.Click("btnOK", dialog) == TDialogStep::Accept;
  };
  session.Command(TMainCommand::ChangePassword);
  // The old password is tried first; a refused close leaves the session running, so the second
  // attempt can follow.
  Window.Answer = TypePassword(Password);
  EXPECT_FALSE(session.CloseRequested());
  Window.Answer = TypePassword("新密码");
  EXPECT_TRUE(session.CloseRequested());
}

}  // namespace
