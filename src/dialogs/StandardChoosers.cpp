// The Open and Font dialogs run modally on the common dialog's properties.
#include "dialogs/StandardChoosers.h"

#include "dialogs/FontChooser.h"

#include <QFileInfo>

namespace nimbolo {

QStringList NameFiltersOf(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in pairs of description and patterns. An odd last part, or an empty filter that
    // splits into one empty part, adds nothing.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // "Pictures(*.bmp;*.dib)": the bracketed patterns are dropped, Qt
        // shows its own.
        if (description.endsWith(QLatin1Char(')'))) {
            const auto open = description.lastIndexOf(QLatin1Char('('));
            // A description made only of a bracket group, with the bracket at 0, keeps it whole.
            if (open > 0) {
                description = description.left(open).trimmed();
            }
        }
        filters.push_back(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

OpenPictureDialog::OpenPictureDialog(const CommonDialogProperties& properties, QWidget* parent)
    : QFileDialog(parent) {
    setObjectName(QStringLiteral("OpenPictureDialog"));
    // The widget-based dialog behaves the same on every desktop, and keeps
    // the rules below in our hands.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Only one file that already exists can be chosen.
    setFileMode(QFileDialog::ExistingFile);
    setWindowTitle(QString::fromStdString(properties.DialogTitle));
    const QStringList filters = NameFiltersOf(properties.Filter);
    // With no pairs, the dialog's own filter stays.
    if (!filters.isEmpty()) {
        setNameFilters(filters);
    }
    if (!properties.InitDir.empty()) {
        setDirectory(QString::fromStdString(properties.InitDir));
    }
    if (!properties.FileName.empty()) {
        // A preset file name is preselected in the name field.
        selectFile(QString::fromStdString(properties.FileName));
    }
}

bool StandardChoosers::ShowOpen(CommonDialogProperties& properties, QWidget* owner) {
    OpenPictureDialog dialog(properties, owner);
    // On cancel the properties stay as they were and the caller gets false.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return false;
    }
    const QFileInfo file(chosen.front());
    // FileName gets the absolute path and FileTitle the name alone, for example /pics/a.bmp and
    // a.bmp.
    properties.FileName = file.absoluteFilePath().toStdString();
    properties.FileTitle = file.fileName().toStdString();
    return true;
}

bool StandardChoosers::ShowFont(CommonDialogProperties& properties, QWidget* owner) {
    FontChooser dialog(properties, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The font choice is written back only when the dialog is accepted.
    dialog.Store(properties);
    return true;
}

} // namespace nimbolo
