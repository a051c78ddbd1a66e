// The common dialog control: runs the chosen dialog on its properties.
#include "dialogs/CommonDialog.h"

#include "common/RuntimeError.h"

#include <QWidget>

namespace nimbolo {

CommonDialog::CommonDialog(CommonDialogRunner& runner, QWidget* owner)
    : QObject(owner), runner_(runner), owner_(owner) {
    setObjectName(QStringLiteral("CMDialog1"));
}

// The runner writes its results straight into properties_. An unknown action raises before the
// cancel check is reached, and 32755 is raised only for a cancel while CancelError is on.
void CommonDialog::SetAction(int action) {
    bool chosen = false;
    if (action == ActionOpen) {
        chosen = runner_.ShowOpen(properties_, owner_);
    } else if (action == ActionFont) {
        chosen = runner_.ShowFont(properties_, owner_);
    } else {
        Raise(ErrorNumber::InvalidProcedureCall);
    }
    if (!chosen && properties_.CancelError) {
        Raise(CancelErrorNumber);
    }
}

} // namespace nimbolo
