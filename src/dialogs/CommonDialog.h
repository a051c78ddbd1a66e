// The common dialog control: a set of properties that the program fills in,
// an Action that runs the Open or the Font dialog on them, and the results
// read back from the same properties.
#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class QWidget;

namespace nimbolo {

// The control's properties under its own names. A dialog that is cancelled
// leaves every property as it was before it ran.
struct CommonDialogProperties {
    bool CancelError = false;
    std::int32_t Flags = 0;
    // Open dialog.
    std::string DialogTitle;
    // Pairs of description and patterns, all separated by '|':
    // "Pictures(*.bmp;*.dib)|*.bmp;*.dib".
    std::string Filter;
    std::string FileName;
    std::string InitDir;
    std::string FileTitle;
    // Font dialog.
    std::string FontName;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontStrikethru = false;
    bool FontUnderline = false;
    double FontSize = 8.25;
    std::int32_t Color = 0;
    std::int16_t Min = 0;
    std::int16_t Max = 0;
};

// Font dialog flags.
namespace FontFlag {
constexpr std::int32_t ScreenFonts = 0x1;
constexpr std::int32_t Effects = 0x100;
constexpr std::int32_t AnsiOnly = 0x400;
constexpr std::int32_t LimitSize = 0x2000;
constexpr std::int32_t ScalableOnly = 0x20000;
} // namespace FontFlag

// Shows the two dialogs. Each call returns when the user has closed the
// dialog: true after a choice (the properties hold it), false after Cancel
// (the properties are untouched).
class CommonDialogRunner {
public:
    virtual ~CommonDialogRunner() = default;
    virtual bool ShowOpen(CommonDialogProperties& properties, QWidget* owner) = 0;
    virtual bool ShowFont(CommonDialogProperties& properties, QWidget* owner) = 0;
};

// The control `CMDialog1`. Setting Action to 1 runs the Open dialog, to 4 the
// Font dialog; other actions fail with run-time error 5. With CancelError on,
// a cancelled dialog fails with error 32755.
class CommonDialog final : public QObject {
    Q_OBJECT

public:
    static constexpr int ActionOpen = 1;
    static constexpr int ActionFont = 4;
    static constexpr int CancelErrorNumber = 32755;

    CommonDialog(CommonDialogRunner& runner, QWidget* owner);

    CommonDialogProperties& Properties() { return properties_; }
    const CommonDialogProperties& Properties() const { return properties_; }

    void SetAction(int action);

private:
    CommonDialogRunner& runner_;
    QWidget* owner_;
    CommonDialogProperties properties_;
};

} // namespace nimbolo
