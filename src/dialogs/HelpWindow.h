// The help window: the program's HTML help document in a browser of its own,
// with its links, so that F1 needs no web browser or desktop opener.
#pragma once

#include <QWidget>

#include <string>

class QTextBrowser;

namespace nimbolo {

class SystemServices;

class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    // A top-level window owned by `owner` (it stays usable while `owner` is
    // a modal dialog), showing the document at `path`; its title is the
    // document's title. Esc closes it.
    HelpWindow(const std::string& path, QWidget* owner);

    QTextBrowser* Browser() const { return browser_; }

private:
    void FollowTitle();

    QTextBrowser* browser_ = nullptr;
};

// F1: shows the help file that `services` names in the owner's help window,
// opening it or bringing it to the front. A missing document is reported in
// a message box instead, naming the file.
void ShowHelp(QWidget* owner, SystemServices& services);

} // namespace nimbolo
