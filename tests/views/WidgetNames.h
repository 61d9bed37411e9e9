#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <string>

// A widget as a failure message names it: its class, a button's text and its
// accessible name ("nothing" for none).
inline std::string describeWidget(const QWidget* widget) {
    if (!widget)
        return "nothing";
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += QStringLiteral(" “") + button->text() + QStringLiteral("”");
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" (") + widget->accessibleName() + QStringLiteral(")");
    return text.toStdString();
}
