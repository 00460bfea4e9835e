#pragma once
// Answers, in order, the modal dialogs that a test's action opens: each step names the dialog
// it expects (its object name, or its class name when it has none, as for QMessageBox) and
// what to do with it. The script polls QApplication::activeModalWidget() with a timer, which
// also runs inside the dialogs' own loops; an unexpected dialog is rejected and recorded as a
// failure, so a test never hangs on a dialog nobody answers. A dialog answered before that
// comes back to the top (its message box has closed) is answered again only when the next
// step names it; otherwise the script waits for it to close. Only one script may live at a
// time.
#include <QElapsedTimer>
#include <QIcon>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class TModalScript : public QObject {
 public:
  using TAnswer = std::function<void(QWidget* dialog)>;

  TModalScript();

  TModalScript& Then(const QString& expected, TAnswer answer);

  // Every step was used and nothing unexpected turned up.
  bool Done() const { return next_ == steps_.size() && failures_.isEmpty(); }
  // What went wrong, for the test's failure message.
  QString Report() const;

 private:
  struct TStep {
    QString Expected;
    TAnswer Answer;
  };

  void Poll();
  void Fail(const QString& failure);

  std::vector<TStep> steps_;
  std::size_t next_ = 0;
  QStringList failures_;
  QPointer<QWidget> lastAnswered_;
  std::vector<QPointer<QWidget>> answered_;
  QTimer timer_;
  QElapsedTimer sinceProgress_;
};

// What a message box showed.
struct TMessageBoxSeen {
  QString Text;
  QString Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  Qt::TextFormat Format = Qt::AutoText;
  int ButtonCount = 0;
  QIcon WindowIcon;
};

// The icon is the program's own (not empty, not a generic one).
bool IsProgramIcon(const QIcon& icon);

// Records the box, then presses its OK button.
TModalScript::TAnswer AcknowledgeBox(TMessageBoxSeen& seen);
// Replaces the text of the dialog's edtPswd with typed, then clicks btnOK.
TModalScript::TAnswer EnterPassword(const QString& typed);
// Clicks the dialog's button of that object name.
TModalScript::TAnswer Click(const QString& buttonName);

// The message box's step name.
inline const QString MessageBoxStep = QStringLiteral("QMessageBox");
