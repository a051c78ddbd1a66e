// Our font dialog: a font family among the installed scalable fonts, regular,
// bold, italic or bold italic, a size within the allowed range, strikeout,
// underline and one of sixteen colours, with a sample of the choice.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace nimbolo {

struct CommonDialogProperties;

class FontChooser final : public QDialog {
    Q_OBJECT

public:
    // Preset from the properties' font, size, effects and colour; the sizes on
    // offer run from Min to Max.
    FontChooser(const CommonDialogProperties& preset, QWidget* parent = nullptr);

    // The choice, written into the properties after OK.
    void Store(CommonDialogProperties& properties) const;

    // The sizes listed, and the families offered: scalable fonts that write
    // the Latin letters and digits (no symbol or dingbat fonts), each family
    // once whichever foundries make it.
    static QList<int> ListedSizes(int min, int max);
    static QStringList OfferedFamilies();
    // "C059 [urw]" gives "C059"; a name without a foundry stays as it is.
    static QString WithoutFoundry(const QString& family);
    // Whether the installed family has every Latin letter and digit and is
    // not a symbol font.
    static bool WritesLatin(const QString& family);

    void accept() override;

private:
    void UpdateSample();
    void SelectFamily(const QString& name);

    QString presetFamily_;
    int minSize_;
    int maxSize_;

    QLineEdit* familyEdit_;
    QListWidget* familyList_;
    QListWidget* styleList_;
    QLineEdit* sizeEdit_;
    QListWidget* sizeList_;
    QCheckBox* strikeout_;
    QCheckBox* underline_;
    QComboBox* colour_;
    QLabel* sample_;
};

} // namespace nimbolo
