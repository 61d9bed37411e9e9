#include "kit/KeyButtons.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace {

void pressOnKeys(QAbstractButton* button, const QList<QKeySequence>& keys) {
    auto* shortcut = new QShortcut(button);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] { button->animateClick(); });
}

} // namespace

void bindDefaultKey(QPushButton* button) {
    button->setDefault(true);
    pressOnKeys(button, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
}

void bindCancelKey(QAbstractButton* button) {
    pressOnKeys(button, {QKeySequence(Qt::Key_Escape)});
}
