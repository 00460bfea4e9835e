#pragma once
// What a program needs of its front beyond the dialogs' flows and the main window's session: the
// toolkit's application object, the boxes that say why the program ends, the main window's loop
// and its end from another thread. Each front (Qt on Linux, Win32 on Windows) defines
// ProgramFront; the program's start and its run interfaces are written once on it.
#include <functional>
#include <string>

#include "forms/DialogFlowUnit.h"
#include "forms/MainSessionUnit.h"

class TProgramFront {
 public:
  virtual ~TProgramFront() = default;

  // Runs run inside the toolkit's application object, made from the command line; its result.
  virtual int RunApplication(int argc, char* argv[], const std::function<int()>& run) = 0;
  // The program cannot start (standard error already says why): in an error box where one can
  // reach someone, before the application object exists.
  virtual void ShowStartFailure(int argc, char* argv[], const char* programName, const std::string& failure) = 0;
  // The program ends on an error that escaped its run (standard error already says it): in an
  // error box where the program has no console to read.
  virtual void ShowRunFailure(const char* programName, const std::string& failure) = 0;

  // The program's name for the lines on standard error and in the log.
  virtual std::string ProgramName() const = 0;
  // Runs the session's main window, on the main thread, until it has closed.
  virtual void Run(TMainSession& session) = 0;
  // From any thread while Run runs (or is about to, the session already unattended): ends the
  // main window's loop, and the loop of every dialog or box still open in it, without a prompt.
  virtual void EndUnattended() = 0;
  // Shows the flow's dialog modally over the program's active window; true when it closed with OK.
  virtual bool ShowDialog(TDialogFlow& flow) = 0;
};

TProgramFront& ProgramFront();
