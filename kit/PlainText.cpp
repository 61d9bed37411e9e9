#include "kit/PlainText.h"

#include <QStringList>
#include <QTextDocument>

namespace {

// The standard abbreviation of a direction control; none for other characters.
const char* directionControlName(char32_t c) {
    switch (c) {
    case 0x061C:
        return "ALM";
    case 0x200E:
        return "LRM";
    case 0x200F:
        return "RLM";
    case 0x202A:
        return "LRE";
    case 0x202B:
        return "RLE";
    case 0x202C:
        return "PDF";
    case 0x202D:
        return "LRO";
    case 0x202E:
        return "RLO";
    case 0x2066:
        return "LRI";
    case 0x2067:
        return "RLI";
    case 0x2068:
        return "FSI";
    case 0x2069:
        return "PDI";
    default:
        return nullptr;
    }
}

// Letters written from right to left, and the digits that run with them.
bool runsRightToLeft(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

} // namespace

QString oneLine(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    bool rightToLeft = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
            result.append(QChar(char16_t(0x21B5))); // ↵
        } else if (c == u'\t') {
            result.append(QChar(char16_t(0x21E5))); // ⇥
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            result.append(QChar::ReplacementCharacter);
        } else if (const char* name = directionControlName(c)) {
            result.append(QChar(char16_t(0x2039))); // ‹
            result.append(QLatin1String(name));
            result.append(QChar(char16_t(0x203A))); // ›
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            rightToLeft =
                rightToLeft || runsRightToLeft(QChar::surrogateToUcs4(text[i], text[i + 1]));
            result.append(text[i]);
            result.append(text[++i]);
        } else {
            rightToLeft = rightToLeft || runsRightToLeft(c);
            result.append(text[i]);
        }
    }
    if (rightToLeft) {
        // First-strong isolate … pop directional isolate.
        result.prepend(QChar(char16_t(0x2068)));
        result.append(QChar(char16_t(0x2069)));
    }
    return result;
}

QString eachLine(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = oneLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString nameToolTip(const QString& text) {
    return plainToolTip(oneLine(text));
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
