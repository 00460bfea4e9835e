#pragma once
// The About box: the run mode's title, the version, the copyright line and the maker.
#include <string>
#include <utility>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// 413 x 262, "宋体" 9 points, centred on the screen. lblAppTitle's caption is the title.
const TFormTable& AboutFormTable();

struct TAboutTexts {
  std::string Caption;
  std::string AppTitle;
  std::string Version;
  std::string Copyright;
  std::string Company;
};

// title: the run mode's title (UTF-8).
TAboutTexts AboutTexts(const std::string& title);

// FormCreate: the four labels get their texts.
void AboutFormCreate(TFormView& view, const std::string& title);

// The box's flow for the run mode's title; its close button ends it.
class TAboutFlow final : public TDialogFlow {
 public:
  explicit TAboutFlow(std::string title) : title_(std::move(title)) {}
  const TFormTable& Table() const override { return AboutFormTable(); }
  std::string Caption() const override { return AboutTexts(title_).Caption; }
  void Create(TFormView& view) override { AboutFormCreate(view, title_); }

 private:
  const std::string title_;
};
