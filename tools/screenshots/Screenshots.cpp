// Takes PNG pictures of the main window, the About box and the dialogs, as a user sees them,
// into the folder named on the command line. The settings and the log live in a temporary
// folder that is removed afterwards; the request service listens on a port the system picks.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/HostServiceUnit.h"
#include "app/MainSessionModeUnit.h"
#include "app/RunModeTableUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "qt/AboutFormUnit.h"
#include "qt/ChangePasswordFormUnit.h"
#include "qt/CheckPasswordFormUnit.h"
#include "qt/MainFormUnit.h"
#include "qt/OptionFormUnit.h"

namespace {

class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrd-screenshots-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Shows the window, lets it lay out and paint, and saves its picture.
void Save(QWidget& window, const QString& folder, const QString& name) {
  window.show();
  QElapsedTimer waited;
  waited.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::processEvents();
  const QString file = folder + "/" + name + ".png";
  if (!window.grab().save(file)) throw std::runtime_error("cannot write " + file.toStdString());
  std::printf("%s\n", qPrintable(file));
  window.hide();
}

void TypeInto(QWidget& form, const char* editName, const QString& text) {
  form.findChild<QLineEdit*>(editName)->setText(text);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  try {
    const TScratchFolder scratch;
    TOption option(scratch.File("Option.ini"));
    option.Load();
    option.SetPortName("USB2");
    TSysOption sysOption(scratch.File("Option.ini"));
    sysOption.Load();
    sysOption.PolicePortNo = 0;
    TLogFile logFile(scratch.File("screenshots.LOG"));
    TDoorlockRecordManager recordStore(logFile);  // never connected: the pictures store nothing
    THostContext context{.RunMode = TRunMode::Police,
                         .SysOption = sysOption,
                         .Option = option,
                         .LogFile = logFile,
                         .RecordStore = recordStore};

    THostService service(context, "ZRD700KPolice");
    TMainSession session(MainSessionMode(context), service, sysOption);
    TMainForm mainForm(session);
    Save(mainForm, folder, "MainForm");
    mainForm.show();

    TAboutForm about(mainForm.windowTitle(), &mainForm);
    Save(about, folder, "AboutForm");

    TCheckPasswordForm prompt(sysOption, &mainForm);
    TypeInto(prompt, "edtPswd", "qorvex");
    Save(prompt, folder, "CheckPasswordForm");

    TChangePasswordForm change(sysOption, &mainForm);
    TypeInto(change, "edtPswd", "secret");
    TypeInto(change, "edtConfirmPswd", "secret");
    Save(change, folder, "ChangePasswordForm");

    TOptionForm options(option, &mainForm);
    Save(options, folder, "OptionForm");

    mainForm.CloseWithoutPrompt();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
