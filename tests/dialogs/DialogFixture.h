// A setup dialog under test: typical settings, in-memory services, a scripted
// opener and scripted choosers, and recorders for the show and the program's
// end; plus small helpers for QTest input.
#pragma once

#include "common/RowName.h"
#include "dialogs/CommonDialog.h"
#include "dialogs/DocumentOpener.h"
#include "dialogs/SetupDialog.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"
#include "support/FakeSystemServices.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace nimbolo::test {

// Settings as a user's file might hold them, every value inside its range.
Settings TypicalSettings(const std::string& imagePath);

// An environment variable set for a test's run and put back afterwards.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::string& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Lets queued events (the focus events among them) run.
void Settle();

// Focuses the box, replaces its text by typing, and leaves it for `next`.
void TypeInto(QLineEdit* box, const QString& text);
void MoveFocusTo(QWidget* next);

class RecordingOpener final : public DocumentOpener {
public:
    int Open(const std::string& path) override {
        opened.push_back(path);
        return result;
    }
    int result = OpenResult::Started;
    std::vector<std::string> opened;
};

// Each dialog run calls the script, which may change the properties and says
// whether the user chose (true) or cancelled (false).
class ScriptedChoosers final : public CommonDialogRunner {
public:
    using Script = std::function<bool(CommonDialogProperties&)>;
    bool ShowOpen(CommonDialogProperties& properties, QWidget*) override {
        openedWith.push_back(properties);
        return open ? open(properties) : false;
    }
    bool ShowFont(CommonDialogProperties& properties, QWidget*) override {
        fontWith.push_back(properties);
        return font ? font(properties) : false;
    }
    Script open;
    Script font;
    std::vector<CommonDialogProperties> openedWith;
    std::vector<CommonDialogProperties> fontWith;
};

class SetupDialogTest : public ::testing::Test {
protected:
    SetupDialogTest();
    ~SetupDialogTest() override;

    // Builds and loads the dialog without showing it.
    frmSetup& Load();
    // Loads, shows and waits for the first activation.
    frmSetup& Open();

    template <typename Control> Control* Find(const char* name) const {
        auto* control = dialog->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::string SettingsFile() const;
    std::vector<std::string> Messages() const;

    QTemporaryDir folder;
    Settings settings;
    ShowState state;
    FakeSystemServices services;
    RecordingOpener opener;
    ScriptedChoosers choosers;
    // The Open and Font dialogs the dialog runs: the scripted ones, unless a
    // test points it at the real ones.
    CommonDialogRunner* chooserRunner = &choosers;
    int showsStarted = 0;
    int programEnds = 0;
    std::function<void()> duringShow;
    std::unique_ptr<frmSetup> dialog;
};

} // namespace nimbolo::test
