#include "ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "qt/ImageListUnit.h"

namespace {

// A bound on waiting for the answered dialog to give way, so a broken test ends instead of
// hanging; it never decides a passing test.
constexpr qint64 StallLimitMs = 30000;

QString StepName(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

// Ends the whole test program when the child is missing, since an answer cannot go on without it
// and the dialog would wait for input.
template <typename T>
T* Child(QWidget* dialog, const QString& name) {
  T* child = dialog->findChild<T*>(name);
  if (child == nullptr) qFatal("%s has no %s", qPrintable(StepName(dialog)), qPrintable(name));
  return child;
}

}  // namespace

// The timer starts before any step exists. That does no harm, because ticks arrive only while an
// event loop runs and Poll ignores a tick without a modal widget.
TModalScript::TModalScript() {
  connect(&timer_, &QTimer::timeout, this, &TModalScript::Poll);
  timer_.start(5);
  sinceProgress_.start();
}

TModalScript& TModalScript::Then(const QString& expected, TAnswer answer) {
  steps_.push_back({expected, std::move(answer)});
  return *this;
}

// Recorded failures come first, then the first unused step, counted from 1: with next_ at 1 and
// three steps it reads "step 2 of 3".
QString TModalScript::Report() const {
  QStringList lines = failures_;
  if (next_ < steps_.size())
    lines << QStringLiteral("step %1 of %2 (%3) never came").arg(next_ + 1).arg(steps_.size()).arg(steps_[next_].Expected);
  return lines.join(QLatin1Char('\n'));
}

void TModalScript::Fail(const QString& failure) {
  failures_ << failure;
  // End every open dialog, from the top, so that the action under test returns.
  QWidget* previous = nullptr;
  // A dialog may refuse to be rejected; finding the same one on top again ends the loop, which
  // would otherwise spin forever.
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialog == previous) break;
    previous = dialog;
    dialog->reject();
  }
}

void TModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return;
  const bool expected = next_ < steps_.size() && StepName(modal) == steps_[next_].Expected;
  // The QPointers turn null when their widget is destroyed, so a new dialog at a reused address is
  // not taken for an answered one.
  const bool answeredBefore = std::find(answered_.begin(), answered_.end(), modal) != answered_.end();
  // With the steps form, box, form, the form is on top again once the box has closed. It is in
  // answered_ but no longer the last one answered, and the next step names it, so it gets its
  // second answer. Without that third step the script would just wait here.
  if (modal == lastAnswered_ || (answeredBefore && !expected)) {
    if (sinceProgress_.elapsed() > StallLimitMs) Fail(QStringLiteral("%1 stayed open").arg(StepName(modal)));
    return;
  }
  sinceProgress_.restart();
  if (!expected) {
    Fail(next_ == steps_.size()
             ? QStringLiteral("unexpected dialog %1").arg(StepName(modal))
             : QStringLiteral("expected %1, got %2").arg(steps_[next_].Expected, StepName(modal)));
    return;
  }
  lastAnswered_ = modal;
  answered_.emplace_back(modal);
  // Answered from a queued call, not from this timer: an answer may open a nested dialog, and
  // a timer does not fire again while its own slot runs.
  TAnswer answer = steps_[next_++].Answer;
  QPointer<QWidget> dialog = modal;
  QMetaObject::invokeMethod(
      this,
      [dialog, answer] {
        // The dialog may be gone by the time the queued call runs.
        if (dialog) answer(dialog);
      },
      Qt::QueuedConnection);
}

// The caller's seen must outlive the script. Everything is copied before the click, because the
// click ends the box.
TModalScript::TAnswer AcknowledgeBox(TMessageBoxSeen& seen) {
  return [&seen](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    seen.Text = box->text();
    seen.Caption = box->windowTitle();
    seen.Icon = box->icon();
    seen.Format = box->textFormat();
    seen.ButtonCount = static_cast<int>(box->buttons().size());
    seen.WindowIcon = box->windowIcon();
    box->button(QMessageBox::Ok)->click();
  };
}

TModalScript::TAnswer EnterPassword(const QString& typed) {
  return [typed](QWidget* dialog) {
    auto* edit = Child<QLineEdit>(dialog, QStringLiteral("edtPswd"));
    // After a refusal the entry still holds the earlier text, which the new keys would otherwise
    // be added to.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::mouseClick(Child<QAbstractButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
  };
}

TModalScript::TAnswer Click(const QString& buttonName) {
  return [buttonName](QWidget* dialog) {
    QTest::mouseClick(Child<QAbstractButton>(dialog, buttonName), Qt::LeftButton);
  };
}

// QIcon has no equality operator, so both icons are rendered at one size and their pixels
// compared.
bool IsProgramIcon(const QIcon& icon) {
  const QSize size(32, 32);
  return !icon.isNull() && icon.pixmap(size).toImage() == ProgramIcon().pixmap(size).toImage();
}
