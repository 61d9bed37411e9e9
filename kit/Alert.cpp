#include "kit/Alert.h"

#include "kit/FocusKeeper.h"
#include "kit/KeyboardReturn.h"
#include "kit/WrappingLabel.h"

#include <QGridLayout>
#include <QLabel>

namespace {

const QString messageName = QStringLiteral("alertMessage");

} // namespace

QMessageBox* makeAlert(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                       const QString& message) {
    auto* alert = new QMessageBox(parent);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(icon);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    // Assistive tools name the alert by its window title.
    alert->setWindowTitle(title);
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setDefaultButton(QMessageBox::Ok);
    keepKeyboardFocus(alert);
    if (parent)
        returnKeyboardOnClose(alert, parent->window());

    // The box's own informative text cannot wrap inside a word: the message
    // goes under the title in a label that can.
    auto* shown = new WrappingLabel(message);
    shown->setObjectName(messageName);
    shown->setSelectable(true);
    // As wide as the message needs up to a comfortable width: the box takes
    // the least width its parts ask for.
    shown->setMinimumWidth(shown->sizeHint().width());
    auto* grid = qobject_cast<QGridLayout*>(alert->layout());
    auto* titleLabel = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const int at = grid && titleLabel ? grid->indexOf(titleLabel) : -1;
    if (at < 0) {
        // Not laid out as expected: the box's own text, which may not wrap as well.
        delete shown;
        alert->setInformativeText(Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal));
        return alert;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->addWidget(shown, row + 1, column, 1, columns);
    return alert;
}

QString alertMessage(const QMessageBox* alert) {
    if (const auto* shown = alert->findChild<const WrappingLabel*>(messageName))
        return shown->text();
    return alert->informativeText();
}
