// The setup dialog's preview panel: the message drawn as the show draws it,
// shrunk until it fits, or the chosen image fitted into the panel, and the
// right-click menu that edits, changes or reloads the image.
#pragma once

#include "platform/raster/Rect.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace nimbolo {

struct Settings;
class SystemServices;
class DocumentOpener;
class PictureControl;

// Where an image of w x h pixels lands in a panel of sw x sh: at its own size
// when it is smaller both ways, otherwise scaled by one factor taken from the
// height when the image is at least as tall as the panel, else from the width;
// centred, so a wide tall image is cut at both sides. A zero width or height
// fails with run-time error 11.
Rect FitImage(int sw, int sh, int w, int h);

// The twips per pixel of the message in `panel`: its screen's logical dpi,
// the desktop's dpi (Xft.dpi) less Qt's own scaling of the widget.
double PanelTwipsPerPixel(const QWidget& panel);

// The message "Edit" shows for a result of the opener, nothing for success.
std::optional<std::string> EditFailureMessage(int result);
inline constexpr std::string_view EditFailureCaption = "Error opening Image Editor";

// A file's last-modified date and time as text; nothing when it cannot be read.
std::optional<std::string> FileDateTime(const std::string& path);

struct PreviewImageCache {
    std::string CachedPath;
    std::string CachedDate;
};

struct PreviewPanelContext {
    Settings& settings;
    SystemServices& services;
    DocumentOpener& opener;
    // `DialogActivated`: nothing is drawn before the dialog's first activation.
    std::function<bool()> dialogActivated;
    // "Change": the image chooser.
    std::function<void()> runChooser;
};

class PreviewPanel final : public QObject {
    Q_OBJECT

public:
    // picture1: the panel; picture2: the hidden box that loads the image.
    PreviewPanel(PictureControl* picture1, PictureControl* picture2, PreviewPanelContext context,
                 QWidget* owner);

    // `PaintPreview`. Each failing step is skipped.
    void PaintPreview();

    // `Picture1` MouseDown: a right press in image mode opens the menu at the
    // pointer (given in the panel's coordinates).
    void MouseDown(Qt::MouseButton button, QPoint position);

    // "Edit": the image opened in the program the desktop associates with it.
    void EditImage();

    const PreviewImageCache& Cache() const { return cache_; }

private:
    void PaintText();
    void PaintImage();

    PictureControl* picture1_;
    PictureControl* picture2_;
    PreviewPanelContext context_;
    PreviewImageCache cache_;
    QMenu* mnuPopup_;
    QAction* mnuPEdit_;
};

} // namespace nimbolo
