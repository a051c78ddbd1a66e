// The About dialog: artwork, notice and Cancel, owned by the setup window
// while it is open.
#include "dialogs/AboutDialog.h"

#include "dialogs/FormUnits.h"
#include "dialogs/WindowTraits.h"
#include "engine/ShowState.h"
#include "common/CommonRoutines.h"
#include "common/RuntimeError.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

// The artwork is compiled into the program; a static library must register
// its resources itself, from outside any namespace.
static void RegisterDialogResources() {
    // Makes the compiled-in artwork loadable under its resource path. It runs on every
    // construction, before the picture below is loaded.
    Q_INIT_RESOURCE(dialogs);
}

namespace nimbolo {

const char* const AboutNotice =
    "Nimbolo 2.01, a warp-field screen saver for X11: your message or picture flies out of the "
    "centre of the screen through the stars. Press F1 in the setup dialog for help.";

namespace {
constexpr double FormWidth = 3105;
constexpr double FormHeight = 3015;
} // namespace

// Built without a parent. The title-only hint asks for a title bar without the window's own
// buttons.
frmAbout::frmAbout(ShowState& state, QWidget* setupWindow, std::function<void()> openHelp)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state) {
    RegisterDialogResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Nimbolo vs 2.01"));
    setModal(true);
    // The form's size in twips becomes a fixed pixel size, so the twip layout of the picture,
    // notice and button below always fits.
    setFixedSize(TwipsToPixels(FormWidth), TwipsToPixels(FormHeight));
    setFont(DialogFont());
    SetBackColor(this, FormColour::Grey);
    setAutoFillBackground(true);

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(TwipsRect(90, 75, 2925, 1215));
    image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    image1->setLineWidth(1);
    image1->setScaledContents(true);
    image1->setPixmap(QPixmap(QStringLiteral(":/nimbolo/about.bmp")));

    auto* label1 = new QLabel(this);
    label1->setObjectName(QStringLiteral("Label1(2)"));
    label1->setGeometry(TwipsRect(90, 1380, 2925, 1095));
    label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    label1->setLineWidth(1);
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1->setMargin(2);
    label1->setFont(DialogFont());

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command1(1)"));
    cancel->setGeometry(TwipsRect(1125, 2640, 840, 315));
    cancel->setFont(DialogFont());
    cancel->setAutoDefault(false);
    // Sets closing_ before closing, because closeEvent accepts a close only once this flag is set.
    connect(cancel, &QPushButton::clicked, this, [this] {
        closing_ = true;
        done(QDialog::Rejected);
    });

    if (openHelp) {
        auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
        connect(help, &QShortcut::activated, this, openHelp);
    }

    // Load.
    SkipOnFailure([&] {
        // The screen size in pixels is multiplied by TwipsPerPixel to give twips. CentreForm
        // writes the centred Left and Top into geometry, and move converts them back to pixels. A
        // failing step leaves the dialog wherever Qt places it.
        FormGeometry geometry{0, 0, FormWidth, FormHeight, FormWindowState::Normal};
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        CentreForm(geometry, screen.width() * double{TwipsPerPixel}, screen.height() * double{TwipsPerPixel});
        move(TwipsToPixels(geometry.Left), TwipsToPixels(geometry.Top));
    });
    SkipOnFailure([&] { label1->setText(QString::fromUtf8(AboutNotice)); });
    // The current parent is saved before reparenting. setParent is passed the existing window
    // flags because setParent without them would turn the dialog into a child widget inside the
    // setup window.
    if (state_.AboutFromSetup != 0 && setupWindow != nullptr) {
        previousOwner_ = parentWidget();
        setParent(setupWindow, windowFlags());
        ownerSet_ = true;
    }
    KeepOutOfTaskbar(this);
}

void frmAbout::done(int result) {
    QDialog::done(result);
    Unload();
}

void frmAbout::Unload() {
    // This guard means the owner is restored at most once, however often done() runs.
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    // The owner is put back only when loading set it and AboutFromSetup is still non-zero at
    // unload time.
    if (ownerSet_ && state_.AboutFromSetup != 0) {
        setParent(previousOwner_, windowFlags());
    }
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // Only "&Cancel" closes the dialog; Esc does not.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::closeEvent(QCloseEvent* event) {
    // Close requests that arrive before Cancel has set closing_, such as one from the window
    // manager, are ignored.
    if (!closing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace nimbolo
