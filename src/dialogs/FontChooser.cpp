// The font dialog: three columns (font, style, size) with their boxes, the
// effects, the colour and a sample, laid out like the usual font dialog.
#include "dialogs/FontChooser.h"

#include "dialogs/CommonDialog.h"
#include "dialogs/FormUnits.h"
#include "dialogs/NumericText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QRawFont>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace nimbolo {

namespace {

// The sizes a font dialog lists for scalable fonts; only those in range show.
constexpr std::array<int, 16> StandardSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// One entry of the colour box: the English name, passed through tr when the box is filled, and its
// colour value.
struct NamedColour {
    const char* name;
    ColorRef colour;
};

// The sixteen colours in box order. Each value becomes its item's data, so the constructor's
// findData selects a preset colour only when it equals one of these values exactly.
constexpr std::array<NamedColour, 16> Colours{{
    {"Black", RGB(0, 0, 0)},
    {"Maroon", RGB(128, 0, 0)},
    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},
    {"Navy", RGB(0, 0, 128)},
    {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},
    {"Gray", RGB(128, 128, 128)},
    {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},
    {"Lime", RGB(0, 255, 0)},
    {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},
    {"Fuchsia", RGB(255, 0, 255)},
    {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
}};

// Rows of the style list in the order the constructor adds them. Bold plus Italic equals
// BoldItalic, so the constructor adds one value per flag to pick the row: bold and italic give 2 +
// 1 = 3.
enum StyleRow { Regular = 0, Italic = 1, Bold = 2, BoldItalic = 3 };

// The mask keeps only the low 24 bits, the three colour bytes, before conversion. The 24 by 12
// pixmap is filled and then outlined in black along its outermost pixels.
QIcon Swatch(ColorRef colour) {
    QPixmap pixmap(24, 12);
    pixmap.fill(ToQColor(colour & 0xFFFFFFu));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 23, 11);
    return QIcon(pixmap);
}

// Each column's list gets its own width but the same 120-pixel height, with no horizontal scroll
// bar.
QListWidget* MakeList(int width) {
    auto* list = new QListWidget;
    list->setFixedSize(width, 120);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// Up to six significant digits, with no trailing zeros: 10 gives "10" and 10.5 gives "10.5". A
// whole preset size therefore matches a size list entry as text in the constructor's exact search.
QString SizeText(double points) {
    return QString::number(points, 'g', 6);
}

} // namespace

// Walks StandardSizes in its ascending order and keeps those from min to max inclusive; for
// example, min 10 and max 20 give 10, 11, 12, 14, 16, 18 and 20, and min above max gives an empty
// list.
QList<int> FontChooser::ListedSizes(int min, int max) {
    QList<int> sizes;
    for (const int size : StandardSizes) {
        if (size >= min && size <= max) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

// Cuts at the last " [" only when the name ends with ']' and " [" is not at its start. "Name]" or
// "[urw]" come back unchanged.
QString FontChooser::WithoutFoundry(const QString& family) {
    // "C059 [urw]": the family as one foundry makes it.
    if (family.endsWith(QLatin1Char(']'))) {
        const auto open = family.lastIndexOf(QStringLiteral(" ["));
        if (open > 0) {
            return family.left(open);
        }
    }
    return family;
}

// A single letter or digit missing from the family's raw font rejects it, as does a raw font that
// is not valid.
bool FontChooser::WritesLatin(const QString& family) {
    // Symbol and dingbat fonts claim Latin but put other pictures on the
    // letters' codes.
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol)) {
        return false;
    }
    const QRawFont font = QRawFont::fromFont(QFont(family));
    if (!font.isValid()) {
        return false;
    }
    for (const QChar letter :
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
        if (!font.supportsCharacter(letter)) {
            return false;
        }
    }
    return true;
}

// Skips private, not smoothly scalable and non-Latin families. Duplicates are found
// case-insensitively on the name without its foundry, and the first spelling met is kept. The
// result is sorted case-insensitively.
QStringList FontChooser::OfferedFamilies() {
    QStringList offered;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family) ||
            !WritesLatin(family)) {
            continue;
        }
        // Each family once, whichever foundries make it.
        const QString name = WithoutFoundry(family);
        if (!offered.contains(name, Qt::CaseInsensitive)) {
            offered.push_back(name);
        }
    }
    offered.sort(Qt::CaseInsensitive);
    return offered;
}

// Without LimitSize the allowed sizes run from 1 to 999, and the listed sizes follow the same
// bounds.
FontChooser::FontChooser(const CommonDialogProperties& preset, QWidget* parent)
    : QDialog(parent), presetFamily_(QString::fromStdString(preset.FontName)),
      minSize_((preset.Flags & FontFlag::LimitSize) != 0 ? preset.Min : 1),
      maxSize_((preset.Flags & FontFlag::LimitSize) != 0 ? preset.Max : 999), familyEdit_(new QLineEdit),
      familyList_(MakeList(190)), styleList_(MakeList(110)), sizeEdit_(new QLineEdit),
      sizeList_(MakeList(60)), strikeout_(new QCheckBox(tr("Stri&keout"))),
      underline_(new QCheckBox(tr("&Underline"))), colour_(new QComboBox),
      sample_(new QLabel(QStringLiteral("AaBbYyZz"))) {
    // Every control gets an object name, so it can be found with findChild by that name.
    setWindowTitle(tr("Font"));
    setObjectName(QStringLiteral("FontChooser"));
    familyEdit_->setObjectName(QStringLiteral("familyEdit"));
    familyList_->setObjectName(QStringLiteral("familyList"));
    styleList_->setObjectName(QStringLiteral("styleList"));
    sizeEdit_->setObjectName(QStringLiteral("sizeEdit"));
    sizeList_->setObjectName(QStringLiteral("sizeList"));
    strikeout_->setObjectName(QStringLiteral("strikeout"));
    underline_->setObjectName(QStringLiteral("underline"));
    colour_->setObjectName(QStringLiteral("colour"));
    sample_->setObjectName(QStringLiteral("sample"));

    familyList_->addItems(OfferedFamilies());
    styleList_->addItems({tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic")});
    for (const int size : ListedSizes(minSize_, maxSize_)) {
        sizeList_->addItem(QString::number(size));
    }
    for (const NamedColour& entry : Colours) {
        colour_->addItem(Swatch(entry.colour), tr(entry.name),
                         QVariant::fromValue(static_cast<qint64>(entry.colour)));
    }

    auto* fontLabel = new QLabel(tr("&Font:"));
    fontLabel->setBuddy(familyEdit_);
    auto* styleLabel = new QLabel(tr("Font st&yle:"));
    styleLabel->setBuddy(styleList_);
    auto* sizeLabel = new QLabel(tr("&Size:"));
    sizeLabel->setBuddy(sizeEdit_);
    auto* colourLabel = new QLabel(tr("&Color:"));
    colourLabel->setBuddy(colour_);

    auto* effects = new QGroupBox(tr("Effects"));
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(strikeout_);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(colourLabel);
    effectsLayout->addWidget(colour_);
    // The effects group shows when the Effects flag is set, and also when no flag at all is set.
    effects->setVisible((preset.Flags & FontFlag::Effects) != 0 || preset.Flags == 0);

    auto* sampleBox = new QGroupBox(tr("Sample"));
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setFixedSize(220, 80);
    sampleLayout->addWidget(sample_);

    familyEdit_->setFixedWidth(190);
    sizeEdit_->setFixedWidth(60);
    // OK and Cancel are stacked vertically in column 3, spanning the rows of the edit boxes and
    // the lists.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);

    auto* grid = new QGridLayout(this);
    // The dialog takes the layout's size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(fontLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(familyEdit_, 1, 0);
    grid->addWidget(styleList_, 2, 1);
    grid->addWidget(sizeEdit_, 1, 2);
    grid->addWidget(familyList_, 2, 0);
    grid->addWidget(sizeList_, 2, 2);
    grid->addWidget(buttons, 1, 3, 2, 1, Qt::AlignTop);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 3);

    // The preset.
    SelectFamily(presetFamily_);
    // The box keeps the preset name even when the list has no such family. Accept lets that
    // unchanged name through.
    familyEdit_->setText(presetFamily_);
    styleList_->setCurrentRow((preset.FontBold ? Bold : Regular) + (preset.FontItalic ? Italic : Regular));
    sizeEdit_->setText(SizeText(preset.FontSize));
    // The search uses the text SizeText produced. A fractional or unlisted size leaves no row of
    // the size list selected.
    const auto listedSize = sizeList_->findItems(sizeEdit_->text(), Qt::MatchExactly);
    if (!listedSize.isEmpty()) {
        sizeList_->setCurrentItem(listedSize.front());
    }
    strikeout_->setChecked(preset.FontStrikethru);
    underline_->setChecked(preset.FontUnderline);
    const int colourRow = colour_->findData(QVariant::fromValue(static_cast<qint64>(preset.Color)));
    if (colourRow >= 0) {
        colour_->setCurrentIndex(colourRow);
    } else {
        // A preset colour outside the table is appended as a "Custom" row and selected, so Store
        // gives the same value back.
        colour_->addItem(Swatch(static_cast<ColorRef>(preset.Color)), tr("Custom"),
                         QVariant::fromValue(static_cast<qint64>(preset.Color)));
        colour_->setCurrentIndex(colour_->count() - 1);
    }

    // A pick in a list fills its box; typing in a box moves the list along.
    connect(familyList_, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        // An empty text, meaning no current item, is ignored. A box that already holds the name in
        // another case is left as typed.
        if (!family.isEmpty() && familyEdit_->text().compare(family, Qt::CaseInsensitive) != 0) {
            familyEdit_->setText(family);
        }
        UpdateSample();
    });
    // textEdited fires only for the user's typing, not for setText, so the list handler cannot
    // feed back into this one. Blocking the list keeps the typed prefix: "Ar" selects the first
    // family starting with "Ar" while the box stays "Ar".
    connect(familyEdit_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const auto matches = familyList_->findItems(typed, Qt::MatchStartsWith);
        if (!matches.isEmpty()) {
            const QSignalBlocker blocker(familyList_);
            familyList_->setCurrentItem(matches.front());
            familyList_->scrollToItem(matches.front());
        }
        UpdateSample();
    });
    // A pick writes the size box, whose textChanged refreshes the sample. Typing a size does not
    // move the list.
    connect(sizeList_, &QListWidget::currentTextChanged, this, [this](const QString& size) {
        if (!size.isEmpty()) {
            sizeEdit_->setText(size);
        }
    });
    connect(sizeEdit_, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(styleList_, &QListWidget::currentRowChanged, this, [this] { UpdateSample(); });
    connect(strikeout_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(underline_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(colour_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &FontChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FontChooser::reject);
    // The handlers were connected after the preset was applied, so the first sample is drawn here.
    UpdateSample();
}

// MatchFixedString is a whole-name, case-insensitive match. Signals are blocked so the family box
// is not rewritten.
void FontChooser::SelectFamily(const QString& name) {
    const auto matches = familyList_->findItems(name, Qt::MatchFixedString);
    if (!matches.isEmpty()) {
        const QSignalBlocker blocker(familyList_);
        familyList_->setCurrentItem(matches.front());
        familyList_->scrollToItem(matches.front());
    }
}

// Builds the sample from the current boxes. A size that does not read as a number, or lies outside
// 1 to 999, leaves QFont's default size.
void FontChooser::UpdateSample() {
    QFont font(familyEdit_->text());
    const int row = styleList_->currentRow();
    font.setBold(row == Bold || row == BoldItalic);
    font.setItalic(row == Italic || row == BoldItalic);
    font.setStrikeOut(strikeout_->isChecked());
    font.setUnderline(underline_->isChecked());
    // Points become pixels at 96 per 72; 12 points give 16 pixels. The max keeps a size of 1,
    // which rounds from 1.33, at least one pixel.
    if (const auto size = NumericValue(sizeEdit_->text().toStdString()); size && *size >= 1 && *size <= 999) {
        // At 96 dots per inch, as the show draws.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(*size * 96.0 / 72.0))));
    }
    sample_->setFont(font);
    QPalette palette = sample_->palette();
    // The colour comes from the current item's data, masked to its three colour bytes like the
    // swatches.
    palette.setColor(QPalette::WindowText,
                     ToQColor(static_cast<ColorRef>(colour_->currentData().toLongLong()) & 0xFFFFFFu));
    sample_->setPalette(palette);
}

// The family must match a list entry case-insensitively, or equal the preset exactly; the size
// must read as a number within minSize_ to maxSize_, so 10.5 passes. A failure warns, selects the
// faulty box and keeps the dialog open.
void FontChooser::accept() {
    const QString typed = familyEdit_->text();
    const auto listed = familyList_->findItems(typed, Qt::MatchFixedString);
    if (listed.isEmpty() && typed != presetFamily_) {
        QMessageBox::warning(this, windowTitle(),
                             tr("There is no font with that name.\nChoose a font from the list of fonts."));
        familyEdit_->setFocus();
        familyEdit_->selectAll();
        return;
    }
    if (!listed.isEmpty()) {
        // A matched name takes the list's spelling, so "arial" typed becomes the listed family
        // name.
        familyEdit_->setText(listed.front()->text());
    }
    const auto size = NumericValue(sizeEdit_->text().toStdString());
    if (!size || *size < minSize_ || *size > maxSize_) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Size must be between %1 and %2 points.").arg(minSize_).arg(maxSize_));
        sizeEdit_->setFocus();
        sizeEdit_->selectAll();
        return;
    }
    QDialog::accept();
}

// Fills the properties from the boxes. The size is written only when its text reads as a number,
// otherwise FontSize keeps its old value; the range check is left to accept.
void FontChooser::Store(CommonDialogProperties& properties) const {
    const int row = styleList_->currentRow();
    properties.FontName = familyEdit_->text().toStdString();
    properties.FontBold = row == Bold || row == BoldItalic;
    properties.FontItalic = row == Italic || row == BoldItalic;
    properties.FontStrikethru = strikeout_->isChecked();
    properties.FontUnderline = underline_->isChecked();
    if (const auto size = NumericValue(sizeEdit_->text().toStdString())) {
        properties.FontSize = *size;
    }
    // The item data holds either a table value or the preset's own value from the Custom row.
    properties.Color = static_cast<std::int32_t>(colour_->currentData().toLongLong());
}

} // namespace nimbolo
