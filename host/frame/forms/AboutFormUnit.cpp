/*
 * Builds the About box from a flow holding the UTF-8 title.
 */
#include "frame/forms/AboutFormUnit.h"

#include "frame/forms/FormBuilderUnit.h"

TAboutForm::TAboutForm(const QString& title, QWidget* owner) : TFlowDialog(owner), flow_(Utf8(title)) { Build(flow_); }
