#include "qt/FormBuilderUnit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <stdexcept>

#include "qt/DialogBorderUnit.h"
#include "qt/ErrorHandlerUnit.h"
#include "qt/ImageListUnit.h"
#include "qt/MessageBoxUnit.h"

namespace {

QPushButton* NewButton(QWidget* parent, const TFormControl& control) {
  auto* button = new QPushButton(Ui(control.Caption), parent);
  auto* dialog = qobject_cast<QDialog*>(parent);
  switch (control.Kind) {
    case TControlKind::DefaultButton:
      button->setDefault(true);
      break;
    case TControlKind::CloseButton:
      button->setDefault(true);
      if (dialog != nullptr) QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
      break;
    case TControlKind::CancelButton:
      if (dialog != nullptr) QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
      break;
    default:
      // Enter in an edit must not press it.
      button->setAutoDefault(false);
      break;
  }
  return button;
}

QLineEdit* NewEdit(QWidget* parent, const TFormControl& control) {
  auto* edit = new QLineEdit(Ui(control.Caption), parent);
  if (control.Kind == TControlKind::PasswordEdit) {
    edit->setEchoMode(QLineEdit::Password);
    // The style's own mask character is a dot; these entries show "*".
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  }
  edit->setReadOnly(control.Kind == TControlKind::ReadOnlyEdit);
  return edit;
}

QComboBox* NewComboBox(QWidget* parent, const TFormControl& control) {
  auto* box = new QComboBox(parent);
  const bool editable = control.Kind == TControlKind::EditableComboBox;
  box->setEditable(editable);
  // Typed text stays in the box only; it never becomes an item.
  if (editable) box->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view item : control.Items) box->addItem(Ui(item));
  box->setEnabled(editable);
  return box;
}

QPlainTextEdit* NewMemo(QWidget* parent, const TFormControl& control) {
  auto* memo = new QPlainTextEdit(Ui(control.Caption), parent);
  if (control.Kind == TControlKind::Memo) {
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setReadOnly(true);
    memo->setEnabled(control.Kind != TControlKind::DisabledMemo);
  }
  return memo;
}

QLabel* NewPicture(QWidget* parent, const TFormControl& control) {
  auto* picture = new QLabel(parent);
  picture->setPixmap(control.Caption == AboutPictureName ? AboutPicture() : KeyPicture());
  return picture;
}

QWidget* NewControl(QWidget* parent, const TFormControl& control) {
  switch (control.Kind) {
    case TControlKind::Label:
      return new QLabel(Ui(control.Caption), parent);
    case TControlKind::Button:
    case TControlKind::DefaultButton:
    case TControlKind::CancelButton:
    case TControlKind::CloseButton:
      return NewButton(parent, control);
    case TControlKind::Edit:
    case TControlKind::PasswordEdit:
    case TControlKind::ReadOnlyEdit:
      return NewEdit(parent, control);
    case TControlKind::CheckBox:
      return new QCheckBox(Ui(control.Caption), parent);
    case TControlKind::DisabledDropDownList:
    case TControlKind::EditableComboBox:
      return NewComboBox(parent, control);
    case TControlKind::Memo:
    case TControlKind::ReadOnlyMemo:
    case TControlKind::DisabledMemo:
      return NewMemo(parent, control);
    case TControlKind::Picture:
      return NewPicture(parent, control);
  }
  throw std::logic_error("unknown control kind");
}

bool TakesEntry(TControlKind kind) {
  switch (kind) {
    case TControlKind::Edit:
    case TControlKind::PasswordEdit:
    case TControlKind::ReadOnlyEdit:
    case TControlKind::CheckBox:
    case TControlKind::DisabledDropDownList:
    case TControlKind::EditableComboBox:
    case TControlKind::Memo:
    case TControlKind::ReadOnlyMemo:
      return true;
    default:
      return false;
  }
}

QMessageBox::Icon BoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information:
      return QMessageBox::Information;
    case TMessageIcon::Warning:
      return QMessageBox::Warning;
    case TMessageIcon::Error:
      return QMessageBox::Critical;
    case TMessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString Ui(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

QFont FormFont(const TFormFont& font) {
  QFont result;
  // Where the face is missing (宋体 on Linux), its usual Latin name and then the system's nearest
  // face stand in.
  result.setFamilies({Ui(font.Face), font.Face == "宋体" ? QStringLiteral("SimSun") : Ui(font.Face)});
  if (font.SizeInPixels)
    result.setPixelSize(font.Size);
  else
    result.setPointSize(font.Size);
  return result;
}

void BuildControls(QWidget* parent, std::span<const TFormControl> controls) {
  for (const TFormControl& control : controls) {
    QWidget* widget = NewControl(parent, control);
    widget->setObjectName(Ui(control.Name));
    // Outside any layout: each control keeps the table's place and size.
    widget->setGeometry(control.Left, control.Top, control.Width, control.Height);
  }
  // A label names the entry that follows it.
  for (std::size_t index = 0; index + 1 < controls.size(); ++index) {
    if (controls[index].Kind != TControlKind::Label || !TakesEntry(controls[index + 1].Kind)) continue;
    auto* label = parent->findChild<QLabel*>(Ui(controls[index].Name), Qt::FindDirectChildrenOnly);
    label->setBuddy(parent->findChild<QWidget*>(Ui(controls[index + 1].Name), Qt::FindDirectChildrenOnly));
  }
}

void BuildDialog(QDialog* dialog, const TFormTable& table, const QString& caption) {
  dialog->setObjectName(Ui(table.Name));
  dialog->setWindowTitle(table.Caption.empty() ? caption : Ui(table.Caption));
  SetDialogBorder(dialog);
  dialog->setFont(FormFont(table.Font));
  dialog->setFixedSize(table.ClientWidth, table.ClientHeight);
  BuildControls(dialog, table.Controls);
  // A dialog with an owner is centred on it by Qt itself.
  if (table.Placement == TFormPlacement::CentredOnScreen) CentreOnScreen(dialog);
}

void CentreOnScreen(QWidget* window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

void ShowFormMessage(QWidget* owner, const TFormMessage& message) {
  ShowMessageBox(owner, Ui(message.Text), Ui(message.Caption), BoxIcon(message.Icon));
}

QWidget* TQtFormView::Control(std::string_view name) const {
  QWidget* control = form_.findChild<QWidget*>(Ui(name));
  if (control == nullptr) throw std::out_of_range("form has no control " + std::string(name));
  return control;
}

std::string TQtFormView::Text(std::string_view control) const {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return Utf8(edit->text());
  if (auto* box = qobject_cast<QComboBox*>(widget)) return Utf8(box->currentText());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return Utf8(memo->toPlainText());
  if (auto* label = qobject_cast<QLabel*>(widget)) return Utf8(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return Utf8(button->text());
  throw std::logic_error("control " + std::string(control) + " has no text");
}

void TQtFormView::SetText(std::string_view control, std::string_view text) {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(Ui(text));
  else if (auto* box = qobject_cast<QComboBox*>(widget))
    box->setCurrentText(Ui(text));
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
    memo->setPlainText(Ui(text));
  else if (auto* label = qobject_cast<QLabel*>(widget))
    label->setText(Ui(text));
  else
    throw std::logic_error("control " + std::string(control) + " takes no text");
}

bool TQtFormView::Checked(std::string_view control) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(control));
  return button != nullptr && button->isChecked();
}

void TQtFormView::Select(std::string_view control, std::optional<std::size_t> item) {
  auto* box = qobject_cast<QComboBox*>(Control(control));
  if (box == nullptr) throw std::logic_error("control " + std::string(control) + " is no list");
  box->setCurrentIndex(item ? static_cast<int>(*item) : -1);
}

void TQtFormView::Focus(std::string_view control) { Control(control)->setFocus(); }

void TQtFormView::ShowMessage(const TFormMessage& message) { ShowFormMessage(&form_, message); }

bool TQtFormView::Guarded(const std::function<void()>& action) { return RunGuarded(&form_, action); }
