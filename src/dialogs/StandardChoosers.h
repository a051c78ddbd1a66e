// The dialogs behind the common dialog control on this platform: Qt's file
// dialog with the picture filter and the Open rules, and our font dialog.
#pragma once

#include "dialogs/CommonDialog.h"

#include <QFileDialog>

namespace nimbolo {

// Qt name filters for the control's Filter text: "Pictures(*.bmp;*.dib)|
// *.bmp;*.dib" gives "Pictures (*.bmp *.dib)". A description that already
// ends in its patterns in brackets is not given them twice.
QStringList NameFiltersOf(const std::string& filter);

// The Open dialog: an existing file only, read-only ones included.
class OpenPictureDialog final : public QFileDialog {
    Q_OBJECT

public:
    OpenPictureDialog(const CommonDialogProperties& properties, QWidget* parent = nullptr);
};

class StandardChoosers final : public CommonDialogRunner {
public:
    bool ShowOpen(CommonDialogProperties& properties, QWidget* owner) override;
    bool ShowFont(CommonDialogProperties& properties, QWidget* owner) override;
};

} // namespace nimbolo
