// The setup dialog: its controls at their places, loading, activation, the
// message-kind switch, the check boxes and the four buttons. The slider, the
// number fields, the preview panel and the choosers live in their own files.
#include "dialogs/SetupDialog.h"

#include "common/CommonRoutines.h"
#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/Choosers.h"
#include "dialogs/CommonDialog.h"
#include "dialogs/DocumentOpener.h"
#include "dialogs/FocusEvents.h"
#include "dialogs/FormUnits.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/NumberField.h"
#include "dialogs/PictureControl.h"
#include "dialogs/PreviewPanel.h"
#include "dialogs/ScrollBarControl.h"
#include "dialogs/SpeedSlider.h"
#include "dialogs/WindowTraits.h"
#include "engine/ShowState.h"
#include "platform/SystemServices.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace nimbolo {

namespace {

// The dialog's inside, in twips.
constexpr double FormWidth = 6270;
constexpr double FormHeight = 2760;
// Raised by Load when IsImage does not name an entry of the message-kind list.
constexpr int InvalidPropertyValue = 380;

// Settings store a checked box as -1 and an unchecked one as 0. Reads test for != 0, so any
// nonzero value counts as on.
std::int16_t Flag(bool on) {
    return on ? std::int16_t{-1} : std::int16_t{0};
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Sets the Qt object name and hands the same control back, so creation and naming fit in one
// expression.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// With autoDefault off, a focused button does not become the dialog's default, so Enter in a text
// box presses nothing.
QPushButton* GreyButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    SetBackColor(button, FormColour::Grey);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox* CheckBox(const QString& caption, QRect place, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(place);
    return box;
}

} // namespace

// Only a title, a system menu and a close box are requested, so the window has no minimise or
// maximise buttons.
frmSetup::frmSetup(SetupDialogContext context)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      context_(std::move(context)) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QString::fromUtf8(SetupCaption.data(), static_cast<qsizetype>(SetupCaption.size())));
    setFixedSize(TwipsToPixels(FormWidth), TwipsToPixels(FormHeight));
    setFont(DialogFont());
    SetBackColor(this, FormColour::Grey);
    setAutoFillBackground(true);
    // The focus tracker must exist before BuildControls, because the slider and the number fields
    // are built holding a reference to it.
    focus_ = new FocusEvents(this);

    BuildControls();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &frmSetup::OpenHelp);
    KeepOutOfTaskbar(this);
}

frmSetup::~frmSetup() = default;

void frmSetup::BuildControls() {
    Settings& settings = context_.settings;

    // A disabled, unfocusable button covering the whole inside serves as the raised background.
    // Being created first, every later sibling stacks above it.
    command3_ = Named(GreyButton(QString(), this), "Command3");
    command3_->setGeometry(TwipsRect(60, 60, 6135, 2175));
    command3_->setEnabled(false);
    command3_->setFocusPolicy(Qt::NoFocus);

    const std::array<const char*, 3> frameCaptions{"Your Message", "&Warp speed", "Warpfield Properties"};
    const std::array<QRect, 3> framePlaces{TwipsRect(180, 120, 2775, 1935), TwipsRect(3060, 120, 3015, 840),
                                           TwipsRect(3060, 1050, 3015, 1005)};
    for (std::size_t i = 0; i < frame1_.size(); ++i) {
        frame1_[i] = new QGroupBox(QString::fromLatin1(frameCaptions[i]), this);
        frame1_[i]->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        frame1_[i]->setGeometry(framePlaces[i]);
    }

    // "Your Message".
    QGroupBox* message = frame1_[0];
    combo1_ = Named(new QComboBox(message), "Combo1");
    combo1_->setGeometry(TwipsRect(120, 240, 900, 315));
    // Text3 and Label1 share almost the same place. MessageKind shows the message box in text mode
    // and the image name in image mode.
    text3_ = Named(new QLineEdit(message), "Text3");
    text3_->setGeometry(TwipsRect(1080, 240, 1530, 315));
    text3_->setAlignment(Qt::AlignCenter);
    SetBackColor(text3_, FormColour::Cyan);
    SetForeColor(text3_, FormColour::Black);
    label1_ = Named(new QLabel(message), "Label1");
    label1_->setGeometry(TwipsRect(1090, 240, 1530, 315));
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setTextFormat(Qt::PlainText);
    label1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label1_->setAutoFillBackground(true);
    SetBackColor(label1_, FormColour::Cyan);
    SetForeColor(label1_, FormColour::Black);
    label1_->setVisible(false);
    // The same button reads "&Image" in image mode, and either way it opens the chooser.
    cmdFont_ = Named(new QPushButton(QStringLiteral("Set &Font"), message), "cmdFont");
    cmdFont_->setGeometry(TwipsRect(120, 720, 900, 315));
    cmdFont_->setAutoDefault(false);
    chkShad_ =
        Named(CheckBox(QStringLiteral("Drop Shadow"), TwipsRect(1320, 690, 1335, 195), message), "chkShad");
    ckTransp_ =
        Named(CheckBox(QStringLiteral("Transparent"), TwipsRect(1320, 780, 1335, 195), message), "ckTransp");
    ckTransp_->setVisible(false);
    ckRand_ =
        Named(CheckBox(QStringLiteral("Random Color"), TwipsRect(1320, 960, 1395, 195), message), "ckRand");

    // "&Warp speed".
    slider_ = new SpeedSlider(frame1_[1], settings, context_.services, *focus_);

    // "Warpfield Properties".
    QGroupBox* field = frame1_[2];
    chkStockF_ =
        Named(CheckBox(QStringLiteral("&Enhanced"), TwipsRect(150, 240, 1245, 255), field), "ChkStockF");
    chkStarfield_ = Named(CheckBox(QStringLiteral("Use &Starfield"), TwipsRect(1500, 240, 1335, 255), field),
                          "ChkStarfield");
    label2Pics_ = Named(new QLabel(QStringLiteral("# of Pics"), field), "Label2(0)");
    label2Pics_->move(TwipsToPixels(140), TwipsToPixels(645));
    label2Pics_->adjustSize();
    text1_ = Named(new QLineEdit(field), "Text1");
    text1_->setGeometry(TwipsRect(850, 615, 465, 285));
    // Min is larger than Max, so the top end is 75, the up arrow raises the value, and it starts
    // at 5. VScroll2 works the same way from 200 down to 10.
    vScroll1_ = Named(new ScrollBarControl(75, 5, field), "VScroll1");
    vScroll1_->setGeometry(TwipsRect(1150, 630, 150, 255));
    label2Stars_ = Named(new QLabel(QStringLiteral("# of Stars"), field), "Label2(2)");
    label2Stars_->move(TwipsToPixels(1500), TwipsToPixels(645));
    label2Stars_->adjustSize();
    text4_ = Named(new QLineEdit(field), "Text4");
    text4_->setGeometry(TwipsRect(2280, 600, 615, 285));
    vScroll2_ = Named(new ScrollBarControl(200, 10, field), "VScroll2");
    vScroll2_->setGeometry(TwipsRect(2730, 615, 150, 255));
    // Both number boxes stay hidden until Activation shows them.
    for (QLineEdit* box : {text1_, text4_}) {
        box->setFont(DialogFont(8.25, true));
        SetBackColor(box, FormColour::Cyan);
        box->setVisible(false);
    }
    pictures_ = new NumberField(text1_, vScroll1_, PicturesRule, settings, context_.services, *focus_);
    stars_ = new NumberField(text4_, vScroll2_, StarsRule, settings, context_.services, *focus_);

    // The preview panel lies over the lower part of "Your Message".
    picture1_ = Named(new PictureControl(TwipsRect(225, 1380, 2700, 645), true, this), "Picture1");
    picture1_->Box().SetBackColor(FormColour::Black);
    picture1_->raise();
    // Hidden, and used only as the buffer the image loads into before it is scaled onto Picture1.
    picture2_ = Named(new PictureControl(TwipsRect(0, 0, 615, 435), false, this), "Picture2");
    picture2_->Box().SetBackColor(FormColour::Black);
    picture2_->Box().SetAutoSize(true);
    picture2_->setVisible(false);

    // In the order they stand, left to right.
    const std::array<std::pair<Button, const char*>, 4> buttons{
        {{Preview, "P&review"}, {About, "&About"}, {OK, "OK"}, {Cancel, "Cancel"}}};
    // Starting at 2700 twips and stepping by 900 puts the buttons at 2700, 3600, 4500 and 5400,
    // each 810 wide with a 90-twip gap.
    double left = 2700;
    for (const auto& [index, caption] : buttons) {
        QPushButton* button = GreyButton(QString::fromLatin1(caption), this);
        button->setObjectName(QStringLiteral("Command1(%1)").arg(index));
        button->setGeometry(TwipsRect(left, 2340, 810, 330));
        command1_[index] = button;
        // The structured binding is copied into a named capture, because a lambda cannot capture a
        // binding directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, index = index] { ClickCommand1(index); });
        left += 900;
    }

    cmDialog1_ = new CommonDialog(context_.choosers, this);
    preview_ = new PreviewPanel(picture1_, picture2_,
                                PreviewPanelContext{settings, context_.services, context_.opener,
                                                    [this] { return dialogActivated_ != 0; },
                                                    [this] { RunChooser(); }},
                                this);

    // Index -1, meaning no selection, is ignored by MessageKind.
    connect(combo1_, &QComboBox::currentIndexChanged, this, &frmSetup::MessageKind);
    connect(chkShad_, &QCheckBox::toggled, this, [this](bool on) {
        context_.settings.ShadEnabl = Flag(on);
        PaintPreview();
    });
    connect(ckRand_, &QCheckBox::toggled, this, [this](bool on) { context_.settings.RandColor = Flag(on); });
    connect(ckTransp_, &QCheckBox::toggled, this,
            [this](bool on) { context_.settings.TransPrnt = Flag(on); });
    connect(chkStockF_, &QCheckBox::toggled, this,
            [this](bool on) { context_.settings.StockField = on ? std::int16_t{0} : std::int16_t{1}; });
    connect(chkStarfield_, &QCheckBox::toggled, this, [this](bool on) {
        context_.settings.StarEnabl = Flag(on);
        text4_->setEnabled(on);
        vScroll2_->setEnabled(on);
        label2Stars_->setEnabled(on);
    });
    connect(text3_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The box shows a message that is not valid UTF-8 with replacement
        // characters; its bytes stay as loaded until the text really differs.
        if (text != Text(context_.settings.UserText)) {
            context_.settings.UserText = text.toStdString();
        }
        PaintPreview();
    });
    connect(cmdFont_, &QPushButton::clicked, this, [this] {
        // A number box that refuses to give up the focus cancels opening the chooser.
        if (SettleFocus()) {
            RunChooser();
        }
    });
}

void frmSetup::Load() {
    Settings& settings = context_.settings;
    SkipOnFailure([&] {
        FormGeometry geometry{0, 0, FormWidth, FormHeight, FormWindowState::Normal};
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The geometry is in twips, so the screen size in pixels is converted before centring.
        CentreForm(geometry, screen.width() * double{TwipsPerPixel}, screen.height() * double{TwipsPerPixel});
        move(TwipsToPixels(geometry.Left), TwipsToPixels(geometry.Top));
    });
    SkipOnFailure([&] { context_.services.ProcessPendingEvents(); });
    // addItem on an empty list selects the first entry, so signals are blocked and the selection
    // is cleared. That way the next setCurrentIndex is a real change that runs MessageKind, even
    // for 0.
    SkipOnFailure([&] {
        // A list box has no selection until the program makes one.
        const QSignalBlocker blocker(combo1_);
        combo1_->addItem(QStringLiteral("Text"));
        combo1_->addItem(QStringLiteral("Image"));
        combo1_->setCurrentIndex(-1);
    });
    SkipOnFailure([&] {
        // An out-of-range IsImage raises 380, the raise is skipped, and the list is left with no
        // selection.
        if (settings.IsImage < 0 || settings.IsImage >= combo1_->count()) {
            Raise(InvalidPropertyValue);
        }
        combo1_->setCurrentIndex(settings.IsImage);
    });
    SkipOnFailure([&] { label1_->setText(Text(settings.ImageName)); });
    slider_->Load();
    pictures_->Load();
    stars_->Load();
    // setChecked fires toggled only on a change, and the handlers write the value back through
    // Flag. For example, a stored 1 becomes -1. Their PaintPreview calls draw nothing yet.
    SkipOnFailure([&] { chkShad_->setChecked(settings.ShadEnabl != 0); });
    SkipOnFailure([&] { ckRand_->setChecked(settings.RandColor != 0); });
    SkipOnFailure([&] { ckTransp_->setChecked(settings.TransPrnt != 0); });
    SkipOnFailure([&] {
        const bool stars = settings.StarEnabl != 0;
        chkStarfield_->setChecked(stars);
        text4_->setEnabled(stars);
        vScroll2_->setEnabled(stars);
        label2Stars_->setEnabled(stars);
    });
    SkipOnFailure([&] { chkStockF_->setChecked(settings.StockField != 1); });
    // This runs last and fires textChanged. The handler keeps the loaded bytes unless the text
    // really differs.
    SkipOnFailure([&] { text3_->setText(Text(settings.UserText)); });
}

bool frmSetup::event(QEvent* event) {
    // The base class handles the event first. Activation then runs on every activation, not only
    // the first.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        Activation();
    }
    return handled;
}

void frmSetup::Activation() {
    text1_->setVisible(true);
    slider_->SpeedBox()->setVisible(true);
    text4_->setVisible(true);
    SkipOnFailure([&] { context_.services.SetMousePointer(MousePointer::Default); });
    // From here on PaintPreview draws, and it does so straight away.
    dialogActivated_ = -1;
    PaintPreview();
}

void frmSetup::MessageKind(int index) {
    // Index -1 comes from a list with no selection; the settings are left alone.
    if (index < 0) {
        return;
    }
    context_.settings.IsImage = static_cast<std::int16_t>(index);
    const bool text = index == 0;
    label1_->setVisible(!text);
    ckTransp_->setVisible(!text);
    text3_->setVisible(text);
    chkShad_->setVisible(text);
    ckRand_->setVisible(text);
    cmdFont_->setText(text ? QStringLiteral("Set &Font") : QStringLiteral("&Image"));
    PaintPreview();
}

void frmSetup::PaintPreview() {
    preview_->PaintPreview();
}

void frmSetup::RunChooser() {
    ChooserTarget target{context_.settings, context_.state.AppPath, *cmDialog1_,
                         [this](const std::string& name) { label1_->setText(Text(name)); },
                         [this] { PaintPreview(); }};
    nimbolo::RunChooser(target);
}

bool frmSetup::SettleFocus() {
    return focus_->Settle();
}

void frmSetup::ClickCommand1(int index) {
    // A number box whose LostFocus took the focus back cancels the click that
    // moved it away.
    if (!SettleFocus()) {
        return;
    }
    switch (index) {
    case OK:
        SaveAndClose();
        break;
    case Cancel:
        // Cancel ends the program rather than just closing the dialog.
        context_.endProgram();
        // Only reached where ending the program is not the end (tests).
        done(QDialog::Rejected);
        break;
    case Preview:
        RunPreviewShow();
        break;
    case About:
        ShowAbout();
        break;
    default:
        break;
    }
}

void frmSetup::SaveAndClose() {
    const SaveResult saved = SaveSettings(context_.settings, context_.settingsFile);
    // The dialog closes only after the settings file has been written.
    if (!saved) {
        // The dialog stays open, so nothing the user set is lost.
        context_.services.ShowExclamation(saved.Reason, ProgramTitle);
        return;
    }
    done(QDialog::Accepted);
}

void frmSetup::RunPreviewShow() {
    SkipOnFailure([&] { context_.startShow(); });
    // Activation is called directly rather than waiting for a WindowActivate event after the show.
    ActivateAgain(this);
    Activation();
}

void frmSetup::ShowAbout() {
    // -1 marks that the About dialog was opened from setup.
    context_.state.AboutFromSetup = -1;
    {
        frmAbout about(context_.state, this, [this] { OpenHelp(); });
        about.exec();
    }
    ActivateAgain(this);
    Activation();
}

void frmSetup::OpenHelp() {
    // From the About dialog too: the help window belongs to the dialog in
    // front, so that its modality leaves the window usable.
    QWidget* modal = QApplication::activeModalWidget();
    ShowHelp(modal != nullptr ? modal : this, context_.services);
}

void frmSetup::keyPressEvent(QKeyEvent* event) {
    // Escape is taken here so that it acts like the Cancel button, which ends the program.
    // Otherwise QDialog would route it to reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        ClickCommand1(Cancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSetup::reject() {
    // The close box: the dialog unloads and the settings file stays as it was.
    done(QDialog::Rejected);
}

} // namespace nimbolo
