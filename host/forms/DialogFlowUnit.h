#pragma once
// What a dialog does, apart from any toolkit: the table it is built from, what it does once its
// controls exist, and what each button click ends in. A front builds the dialog from the table,
// calls Create, forwards every button click, shows an error a call raises over the dialog, and
// closes the dialog when a click says so. A change to a dialog's flow is a change to its flow
// alone; neither front knows one dialog from another.
#include <string>
#include <string_view>

#include "forms/FormMessageUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// What a click ends in: the dialog stays open, or it closes with OK.
enum class TDialogStep { Stay, Accept };

class TDialogFlow {
 public:
  virtual ~TDialogFlow() = default;
  virtual const TFormTable& Table() const = 0;
  // The caption where the table has none (UTF-8).
  virtual std::string Caption() const { return {}; }
  // Whether the dialog is owned by the program's active window; one that is not stands alone.
  virtual bool Owned() const { return true; }
  // Once the controls exist, before the dialog shows.
  virtual void Create(TFormView& /*view*/) {}
  // A click on the button of that name; the buttons that close a dialog by themselves (Cancel,
  // a close button) arrive here too, and their step is not asked.
  virtual TDialogStep Click(std::string_view /*button*/, TFormView& /*view*/) { return TDialogStep::Stay; }
};

// What a flow needs of the front that shows it: a dialog over the program's active window, or a
// message box.
class TDialogFront {
 public:
  virtual ~TDialogFront() = default;
  // Shows the flow's dialog modally; true when it closed with OK.
  virtual bool ShowDialog(TDialogFlow& flow) = 0;
  virtual void ShowMessage(const TFormMessage& message) = 0;
  // The caption of the program's error boxes (UTF-8): the run mode's title.
  virtual std::string ApplicationTitle() const = 0;
};
