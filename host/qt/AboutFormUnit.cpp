#include "qt/AboutFormUnit.h"

#include "qt/FormBuilderUnit.h"

TAboutForm::TAboutForm(const QString& title, QWidget* owner) : TFlowDialog(owner), flow_(Utf8(title)) { Build(flow_); }
