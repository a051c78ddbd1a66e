// The setup dialog `frmSetup`: edits Settings in place, control by control,
// shows a live preview, runs the full-screen show from "P&review" and saves
// the settings file on "OK".
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nimbolo {

struct Settings;
struct ShowState;
class SystemServices;
class DocumentOpener;
class CommonDialog;
class CommonDialogRunner;
class FocusEvents;
class NumberField;
class PictureControl;
class PreviewPanel;
class ScrollBarControl;
class SpeedSlider;

struct SetupDialogContext {
    Settings& settings;
    // AppPath and AboutFromSetup.
    ShowState& state;
    // Message boxes, the mouse pointer, pending events and the help file.
    SystemServices& services;
    // Where "OK" writes the settings.
    std::string settingsFile;
    // "P&review": runs the full-screen show modally with the current settings.
    std::function<void()> startShow;
    // "Cancel" and Esc: ends the program at once, without saving.
    std::function<void()> endProgram;
    // "Edit" in the image menu.
    DocumentOpener& opener;
    // The Open and Font dialogs behind `CMDialog1`.
    CommonDialogRunner& choosers;
};

class frmSetup final : public QDialog {
    Q_OBJECT

public:
    // The indexes of the `Command1` buttons.
    enum Button { OK = 0, Cancel = 1, Preview = 2, About = 3 };

    // Builds the controls and connects their events; Load fills them.
    explicit frmSetup(SetupDialogContext context);
    ~frmSetup() override;

    // The dialog's Load: centres it and sets every control from the settings,
    // each value raising the same events as a user's change. Run once, after
    // construction and before the dialog is shown.
    void Load();

    // `DialogActivated`: -1 from the first activation on.
    std::int16_t DialogActivated() const { return dialogActivated_; }

    // `PaintPreview` and `RunChooser` of the dialog's parts.
    void PaintPreview();
    void RunChooser();

    PreviewPanel& Panel() const { return *preview_; }
    SpeedSlider& Slider() const { return *slider_; }
    CommonDialog& CommonDialogControl() const { return *cmDialog1_; }
    const NumberField& Pictures() const { return *pictures_; }
    const NumberField& Stars() const { return *stars_; }

    // Runs the focus events still waiting (see FocusEvents::Settle).
    bool SettleFocus();

    // Clicks `Command1(index)`.
    void ClickCommand1(int index);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close box: the dialog unloads without saving.
    void reject() override;

private:
    void BuildControls();
    void Activation();
    void MessageKind(int index);
    void OpenHelp();
    void SaveAndClose();
    void RunPreviewShow();
    void ShowAbout();

    SetupDialogContext context_;
    std::int16_t dialogActivated_ = 0;

    FocusEvents* focus_ = nullptr;
    QPushButton* command3_ = nullptr;
    std::array<QGroupBox*, 3> frame1_{};
    PictureControl* picture1_ = nullptr;
    PictureControl* picture2_ = nullptr;
    std::array<QPushButton*, 4> command1_{};
    QComboBox* combo1_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* cmdFont_ = nullptr;
    QCheckBox* chkShad_ = nullptr;
    QCheckBox* ckTransp_ = nullptr;
    QCheckBox* ckRand_ = nullptr;
    QCheckBox* chkStockF_ = nullptr;
    QCheckBox* chkStarfield_ = nullptr;
    QLabel* label2Pics_ = nullptr;
    QLabel* label2Stars_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text4_ = nullptr;
    ScrollBarControl* vScroll1_ = nullptr;
    ScrollBarControl* vScroll2_ = nullptr;
    SpeedSlider* slider_ = nullptr;
    NumberField* pictures_ = nullptr;
    NumberField* stars_ = nullptr;
    PreviewPanel* preview_ = nullptr;
    CommonDialog* cmDialog1_ = nullptr;
};

} // namespace nimbolo
