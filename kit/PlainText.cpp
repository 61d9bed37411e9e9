#include "kit/PlainText.h"

#include <QStringList>
#include <QTextDocument>

namespace {

bool isDirectionControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString oneLine(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    bool directional = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
            result.append(QChar(char16_t(0x21B5))); // ↵
        else if (c == u'\t')
            result.append(QChar(char16_t(0x21E5))); // ⇥
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            result.append(QChar::ReplacementCharacter);
        else {
            directional = directional || isDirectionControl(c);
            result.append(ch);
        }
    }
    if (directional) {
        // First-strong isolate … pop directional isolate.
        result.prepend(QChar(char16_t(0x2068)));
        result.append(QChar(char16_t(0x2069)));
    }
    return result;
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString inlineBold(const QString& text) {
    const QStringList pieces = text.split(QStringLiteral("**"));
    QString html;
    // An even number of pieces means the last marker has no partner.
    const qsizetype paired = pieces.size() % 2 == 0 ? pieces.size() - 1 : pieces.size();
    for (qsizetype i = 0; i < paired; ++i) {
        const QString escaped = pieces[i].toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
        html += i % 2 == 1 ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    if (paired < pieces.size())
        html += QStringLiteral("**") +
                pieces.last().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    return html;
}
