// The About dialog `frmAbout`: the program's artwork, a notice and "&Cancel".
// Opened from the setup dialog, it is owned by that window while it is open.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace nimbolo {

struct ShowState;

// The notice shown under the artwork.
extern const char* const AboutNotice;

class frmAbout final : public QDialog {
    Q_OBJECT

public:
    // Loading: centred on the screen, the notice shown, and, when
    // AboutFromSetup is set, `setupWindow` made the dialog's owner. The
    // previous owner comes back when the dialog unloads.
    // openHelp runs on F1.
    frmAbout(ShowState& state, QWidget* setupWindow, std::function<void()> openHelp = {});

    // The window that owned the dialog before loading made the setup window
    // its owner (`PreviousOwner`).
    QWidget* PreviousOwner() const { return previousOwner_; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Unload();

    ShowState& state_;
    QWidget* previousOwner_ = nullptr;
    bool ownerSet_ = false;
    bool unloaded_ = false;
    bool closing_ = false;
};

} // namespace nimbolo
