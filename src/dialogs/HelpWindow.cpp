// The help window over QTextBrowser: local links (other sections, other local
// pages) are followed inside it, web and mail links go to the desktop.
#include "dialogs/HelpWindow.h"

#include "common/CommonRoutines.h"
#include "common/ProgramIdentity.h"
#include "platform/SystemServices.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace nimbolo {

HelpWindow::HelpWindow(const std::string& path, QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::FollowTitle);
    // Esc closes the window, as it closes the dialogs it helps with.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    FollowTitle();
    resize(720, 560);
}

void HelpWindow::FollowTitle() {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Nimbolo Help") : title);
}

void ShowHelp(QWidget* owner, SystemServices& services) {
    const std::string& help = services.HelpFile();
    if (help.empty() || FileExists(help) == 0) {
        services.ShowExclamation("The help document " + help + " is missing.", ProgramTitle);
        return;
    }
    auto* window = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        window = new HelpWindow(help, owner);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace nimbolo
