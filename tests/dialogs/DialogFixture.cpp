// The setup dialog fixture and the QTest helpers.
#include "DialogFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <utility>

namespace nimbolo::test {

Settings TypicalSettings(const std::string& imagePath) {
    Settings s = DefaultSettings(imagePath);
    s.UserFntNm = "Liberation Sans"; // installed where the tests run
    s.NumStars = 50;                 // inside the scroll bar's range
    return s;
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
    // A previous value is kept only if the variable was set, so the destructor can tell an unset
    // variable from one that was set.
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

EnvironmentVariable::~EnvironmentVariable() {
    // Puts back the earlier value, or removes the variable if it had none before.
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

// Runs the event queue three times, so that events posted while earlier ones are handled, such as
// focus events, also run.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

void TypeInto(QLineEdit* box, const QString& text) {
    // The box gets focus and its focus handling runs before selectAll, so the selection is made
    // after that handling.
    box->setFocus(Qt::TabFocusReason);
    Settle();
    box->selectAll();
    // Typing nothing would leave the selected text in place, so an empty text is entered by
    // deleting the selection.
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        QTest::keyClicks(box, text);
    }
}

void MoveFocusTo(QWidget* next) {
    next->setFocus(Qt::TabFocusReason);
    Settle();
}

SetupDialogTest::SetupDialogTest() : settings(TypicalSettings(folder.path().toStdString() + "/")) {}

SetupDialogTest::~SetupDialogTest() {
    // The dialog is destroyed, and the events its teardown queues are run, while the members it
    // was built with still exist.
    dialog.reset();
    Settle();
}

std::string SetupDialogTest::SettingsFile() const {
    return folder.filePath(QStringLiteral("nimbolo.ini")).toStdString();
}

frmSetup& SetupDialogTest::Load() {
    state.AppPath = folder.path().toStdString() + "/";
    // The context refers to this fixture's members. Each Load replaces any earlier dialog.
    dialog =
        std::make_unique<frmSetup>(SetupDialogContext{settings, state, services, SettingsFile(),
                                                      [this] {
                                                          ++showsStarted;
                                                          if (duringShow) {
                                                              duringShow();
                                                          }
                                                      },
                                                      [this] { ++programEnds; }, opener, *chooserRunner});
    dialog->Load();
    return *dialog;
}

frmSetup& SetupDialogTest::Open() {
    // A dialog built by an earlier Load is reused, so a test can change it before showing it.
    if (!dialog) {
        Load();
    }
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    Settle();
    return *dialog;
}

std::vector<std::string> SetupDialogTest::Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : services.MessagesShown()) {
        texts.push_back(shown.message);
    }
    return texts;
}

} // namespace nimbolo::test
