#include "kit/PlainText.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

struct DirectionControl {
    char16_t code;
    const char* name;
};

// The direction controls with their standard abbreviations.
constexpr DirectionControl directionControls[] = {
    {0x061C, "ALM"}, {0x200E, "LRM"}, {0x200F, "RLM"}, {0x202A, "LRE"},
    {0x202B, "RLE"}, {0x202C, "PDF"}, {0x202D, "LRO"}, {0x202E, "RLO"},
    {0x2066, "LRI"}, {0x2067, "RLI"}, {0x2068, "FSI"}, {0x2069, "PDI"},
};

constexpr char16_t markOpen = 0x2039;     // ‹
constexpr char16_t markClose = 0x203A;    // ›
constexpr char16_t isolateOpen = 0x2068;  // first-strong isolate
constexpr char16_t isolateClose = 0x2069; // pop directional isolate

// The standard abbreviation of a direction control; none for other characters.
const char* directionControlName(char16_t c) {
    for (const DirectionControl& control : directionControls) {
        if (control.code == c)
            return control.name;
    }
    return nullptr;
}

// The length of the mark of a direction control ("‹RLO›") that starts at a
// position of a text; 0 when none does.
qsizetype markLength(QStringView text, qsizetype at) {
    if (text[at] != QChar(markOpen))
        return 0;
    for (const DirectionControl& control : directionControls) {
        const QLatin1StringView name(control.name);
        const qsizetype length = name.size() + 2;
        if (at + length <= text.size() && text.sliced(at + 1, name.size()) == name &&
            text[at + length - 1] == QChar(markClose))
            return length;
    }
    return 0;
}

// Where a text may be cut, in order: between the characters a reader sees
// (a letter with its combining marks, a pair of surrogates), never inside a
// direction control's mark.
std::vector<qsizetype> cuts(const QString& text) {
    std::vector<qsizetype> result{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    while (at < text.size()) {
        // A mark is one piece: the next cut is the one after its closing "›".
        finder.setPosition(at + std::max<qsizetype>(markLength(text, at) - 1, 0));
        const qsizetype next = finder.toNextBoundary();
        at = next > at ? next : text.size();
        result.push_back(at);
    }
    return result;
}

// Letters written from right to left, and the digits that run with them.
bool runsRightToLeft(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

} // namespace

QString oneLine(const QString& text) {
    // Printable ASCII, the usual name, shows as it is.
    if (std::all_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return text;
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
        result.prepend(QChar(isolateOpen));
        result.append(QChar(isolateClose));
    }
    return result;
}

QString eachLine(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = oneLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString elidedLine(const QString& text, const QFontMetricsF& metrics, Qt::TextElideMode mode,
                   qreal width) {
    if (mode == Qt::ElideNone || metrics.horizontalAdvance(text) <= width)
        return text;
    // An isolated text is shortened inside its isolation.
    const bool isolated = text.size() >= 2 && text.front() == QChar(isolateOpen) &&
                          text.back() == QChar(isolateClose);
    const QString inner = isolated ? text.sliced(1, text.size() - 2) : text;
    const std::vector<qsizetype> at = cuts(inner);
    const std::size_t count = at.size() - 1;
    // Measured as they are reached: only the pieces near the ends that fit
    // and the one that does not, not every piece of a long text.
    std::vector<qreal> measured(count, -1);
    const auto advance = [&](std::size_t i) {
        if (measured[i] < 0) {
            // A piece of one character is measured as a glyph, far quicker
            // than as a text; the whole line is measured as a text below.
            measured[i] = at[i + 1] - at[i] == 1
                              ? metrics.horizontalAdvance(inner[at[i]])
                              : metrics.horizontalAdvance(inner.sliced(at[i], at[i + 1] - at[i]));
        }
        return measured[i];
    };
    const QString ellipsis(QChar(char16_t(0x2026)));
    // The first `head` pieces and the last `tail` pieces around the ellipsis.
    const auto joined = [&](std::size_t head, std::size_t tail) {
        QString shown = inner.first(at[head]) + ellipsis + inner.sliced(at[count - tail]);
        return isolated ? QChar(isolateOpen) + shown + QChar(isolateClose) : shown;
    };

    // Pieces are added on the shorter side (the only side at the start or
    // the end) while they fit.
    const qreal room = width - metrics.horizontalAdvance(ellipsis);
    std::size_t head = 0;
    std::size_t tail = 0;
    qreal headWidth = 0;
    qreal tailWidth = 0;
    bool headFull = mode == Qt::ElideLeft;
    bool tailFull = mode == Qt::ElideRight;
    while (!(headFull && tailFull) && head + tail < count) {
        const bool atHead = !headFull && (tailFull || headWidth <= tailWidth);
        const qreal next = atHead ? advance(head) : advance(count - 1 - tail);
        if (headWidth + tailWidth + next > room) {
            (atHead ? headFull : tailFull) = true;
        } else if (atHead) {
            headWidth += next;
            ++head;
        } else {
            tailWidth += next;
            ++tail;
        }
    }
    // Pieces measured together can be wider than apart, or narrower: the
    // line as drawn decides. Give back until it fits, then take more while
    // one more piece still fits.
    QString shown = joined(head, tail);
    while (head + tail > 0 && metrics.horizontalAdvance(shown) > width) {
        if (head > 0 && (tail == 0 || headWidth >= tailWidth))
            headWidth -= advance(--head);
        else
            tailWidth -= advance(count - tail--);
        shown = joined(head, tail);
    }
    headFull = mode == Qt::ElideLeft;
    tailFull = mode == Qt::ElideRight;
    while (!(headFull && tailFull) && head + tail < count) {
        const bool atHead = !headFull && (tailFull || headWidth <= tailWidth);
        QString more = atHead ? joined(head + 1, tail) : joined(head, tail + 1);
        if (metrics.horizontalAdvance(more) > width) {
            (atHead ? headFull : tailFull) = true;
        } else {
            shown = std::move(more);
            if (atHead)
                headWidth += advance(head++);
            else
                tailWidth += advance(count - 1 - tail++);
        }
    }
    return shown;
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Qt takes a tooltip for markup when its first line holds "&lt;" or a
    // known tag at its first "<". A word joiner (no width, nothing to see)
    // after each "&" and the first "<" of that line makes it plain text.
    QString shown = text;
    constexpr QChar wordJoiner(0x2060);
    for (qsizetype i = 0; i < shown.size() && shown[i] != u'\n'; ++i) {
        if (shown[i] != u'&' && shown[i] != u'<')
            continue;
        const bool tag = shown[i] == u'<';
        shown.insert(++i, wordJoiner);
        if (tag)
            break;
    }
    return shown;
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
