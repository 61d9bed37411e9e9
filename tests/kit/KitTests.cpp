#include "kit/Alert.h"
#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/KeyedWidgets.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/SymbolButton.h"
#include "kit/Symbols.h"
#include "kit/TabOrder.h"
#include "kit/UiColors.h"
#include "kit/UiFont.h"
#include "kit/WrappedText.h"
#include "kit/WrappingLabel.h"
#include "tests/support/ScreenShots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

constexpr Symbol allSymbols[] = {
    Symbol::arrowClockwise,
    Symbol::folder,
    Symbol::doc,
    Symbol::sparkles,
    Symbol::lockShield,
    Symbol::lock,
    Symbol::checkmarkSeal,
    Symbol::checkmarkSealFill,
    Symbol::checkmarkCircleFill,
    Symbol::exclamationmarkTriangleFill,
    Symbol::xmarkOctagonFill,
    Symbol::questionmarkCircleFill,
    Symbol::clockArrowCirclepath,
    Symbol::externalDrive,
    Symbol::chevronUp,
    Symbol::chevronRight,
    Symbol::arrowTurnUpRight,
    Symbol::questionmarkSquareDashed,
    Symbol::eyeSlash,
    Symbol::tray,
    Symbol::trayFull,
    Symbol::trayAndArrowDown,
    Symbol::trash,
    Symbol::xmarkCircleFill,
    Symbol::plus,
    Symbol::minus,
};

} // namespace

TEST(PlainText, InlineBoldEscapesEverythingAndBoldsOnlyPairedMarkers) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"**Scan + AI** also marks", "<b>Scan + AI</b> also marks"},
        {"<b>x</b> & **a**", "&lt;b&gt;x&lt;/b&gt; &amp; <b>a</b>"},
        {"a ** b", "a ** b"},
        {"**a** and **b", "<b>a</b> and **b"},
        {"no markers", "no markers"},
        {"one\ntwo", "one<br>two"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inlineBold(c.in), c.out) << c.in.toStdString();
}

TEST(PlainText, OneLineShowsEveryCharacterAndIsolatesRightToLeftText) {
    const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    const QString fsi = u(0x2068);
    const QString pdi = u(0x2069);
    const QString hebrew = u(0x05DE) + u(0x05E1);
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"<b>x</b>", "<b>x</b>"},
        {"%2", "%2"},
        {"a\nb\tc\rd", "a↵b⇥c↵d"},
        {"a" + u(0x2028) + "b" + u(0x2029), "a↵b↵"},
        {"x" + u(0x7F) + u(0x1B) + u(0x85), "x���"},
        // Direction controls show as their abbreviations, each one distinct.
        {u(0x202E) + "evil.txt", "‹RLO›evil.txt"},
        {"evil" + u(0x202E) + "gpj.exe", "evil‹RLO›gpj.exe"},
        {"a" + u(0x200E) + "b" + u(0x200F) + "c", "a‹LRM›b‹RLM›c"},
        {u(0x202A) + u(0x202B) + u(0x202C) + u(0x202D), "‹LRE›‹RLE›‹PDF›‹LRO›"},
        {u(0x2066) + u(0x2067) + u(0x2068) + u(0x2069), "‹LRI›‹RLI›‹FSI›‹PDI›"},
        {"x" + u(0x061C) + "y", "x‹ALM›y"},
        // Right-to-left letters and digits are isolated; a control among them still shows.
        {hebrew + ".txt", fsi + hebrew + ".txt" + pdi},
        {u(0x200F) + hebrew + ".txt", fsi + "‹RLM›" + hebrew + ".txt" + pdi},
        {u(0x0663) + "1", fsi + u(0x0663) + "1" + pdi},   // an Arabic-Indic digit
        {u(0x10900) + "x", fsi + u(0x10900) + "x" + pdi}, // a letter beyond 16 bits
        {u(0x1F600), u(0x1F600)},                         // an emoji: no isolation
    };
    for (const auto& c : cases)
        EXPECT_EQ(oneLine(c.in), c.out) << c.in.toStdString();

    // Every mark it shows is in the interface's fonts.
    for (const QFont& font : {uiFont(TextStyle::body), uiFont(TextStyle::caption, {}, true)}) {
        const QFontMetrics metrics(font);
        for (const QChar mark : QStringLiteral("↵⇥�‹›")) {
            EXPECT_TRUE(metrics.inFont(mark))
                << font.family().toStdString() << " lacks U+" << std::hex << int(mark.unicode());
        }
    }
}

TEST(PlainText, TextsOfSeveralLinesAndNameTooltipsShowControlsToo) {
    const QString rlo(QChar(0x202E));
    EXPECT_EQ(eachLine("Couldn’t open “" + rlo + "a\tb”:\nno access"),
              "Couldn’t open “‹RLO›a⇥b”:\nno access");
    const QString tip = nameToolTip("/home/" + rlo + "<b>x\n");
    EXPECT_EQ(QString(tip).remove(QChar(0x2060)), "/home/‹RLO›<b>x↵") << tip.toStdString();
    EXPECT_FALSE(tip.contains(rlo));
    EXPECT_TRUE(nameToolTip(QString()).isEmpty());
}

// A label cut at its end, its start or its middle keeps each direction
// control's mark whole: the shown text is a start and an end of the text.
TEST(PlainText, ShorteningKeepsMarksWhole) {
    const QString text = oneLine(QStringLiteral("a\u202Eb\u200Fcd\u2066").repeated(12));
    const QRegularExpression partial(
        QStringLiteral("‹(?!(ALM|LRM|RLM|LRE|RLE|PDF|LRO|RLO|LRI|RLI|FSI|PDI)›)|"
                       "(?<!‹(ALM|LRM|RLM|LRE|RLE|PDF|LRO|RLO|LRI|RLI|FSI|PDI))›"));
    const QFontMetricsF metrics(uiFont(TextStyle::body));
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
        for (qreal width = 20; width < metrics.horizontalAdvance(text); width += 1.5) {
            const QString shown = elidedLine(text, metrics, mode, width);
            SCOPED_TRACE((QString::number(mode) + QStringLiteral(" ") + shown).toStdString());
            EXPECT_LE(metrics.horizontalAdvance(shown), width);
            EXPECT_FALSE(shown.contains(partial));
            const qsizetype cut = shown.indexOf(u'…');
            ASSERT_GE(cut, 0);
            EXPECT_TRUE(text.startsWith(shown.first(cut)) && text.endsWith(shown.sliced(cut + 1)));
            EXPECT_TRUE(mode != Qt::ElideRight || cut == shown.size() - 1);
            EXPECT_TRUE(mode != Qt::ElideLeft || cut == 0);
            // As much is kept as fits: one more piece on a side that grows
            // (a character, or a mark whole) would not fit.
            const QString head = shown.first(cut);
            const QString tail = shown.sliced(cut + 1);
            if (head.size() + tail.size() < text.size()) {
                const auto piece = [&](qsizetype at, bool forward) {
                    const QChar open = forward ? u'‹' : u'›';
                    const QChar close = forward ? u'›' : u'‹';
                    qsizetype end = at;
                    if (text[at] == open)
                        end = forward ? text.indexOf(close, at) : text.lastIndexOf(close, at);
                    return forward ? text.sliced(at, end - at + 1) : text.sliced(end, at - end + 1);
                };
                const QString ellipsis(u'…');
                if (mode != Qt::ElideLeft) {
                    EXPECT_GT(metrics.horizontalAdvance(head + piece(head.size(), true) + ellipsis +
                                                        tail),
                              width);
                }
                if (mode != Qt::ElideRight) {
                    EXPECT_GT(
                        metrics.horizontalAdvance(
                            head + ellipsis + piece(text.size() - tail.size() - 1, false) + tail),
                        width);
                }
            }
        }
    }
    EXPECT_EQ(elidedLine(text, metrics, Qt::ElideMiddle, 1e6), text);
    // A label shortens its text the same way.
    ElidedLabel label(QStringLiteral("a\u202Eb\u200Fcd\u2066").repeated(12), Qt::ElideRight);
    for (int width = 20; width < label.sizeHint().width(); width += 3) {
        label.resize(width, label.sizeHint().height());
        EXPECT_TRUE(label.isElided());
        EXPECT_FALSE(label.shownText().contains(partial)) << label.shownText().toStdString();
    }
}

// A tooltip is plain text, so Qt neither wraps it narrowly as markup nor
// shows markup it holds, and assistive tools read it as written: it differs
// from the text only by joiners that have no width.
TEST(PlainText, ToolTipsArePlainTextShowingMarkupAsWritten) {
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
    const QString wordJoiner(QChar(0x2060));
    for (const QString& text :
         {QString("Back to Disks"), QString("<b>x</b> %2"), QString("  <p>a</p>"),
          QString("a &lt;b> <i>c</i>"), QString("<!DOCTYPE html><p>a"),
          QString("<?xml version='1.0'?><b>x"), QString("a < b\n<b>x</b>"),
          QString("Some folders couldn’t be read. Run the app as a user who can read them "
                  "to see everything.")}) {
        const QString tip = plainToolTip(text);
        EXPECT_FALSE(Qt::mightBeRichText(tip)) << tip.toStdString();
        EXPECT_EQ(QString(tip).remove(wordJoiner), text);
        EXPECT_EQ(QFontMetricsF(QToolTip::font()).horizontalAdvance(tip),
                  QFontMetricsF(QToolTip::font()).horizontalAdvance(text));
    }
    EXPECT_EQ(plainToolTip("Back to Disks"), "Back to Disks");
}

TEST(WrappedText, WrapsLongWordsAnywhereAndElidesTheLastLine) {
    WrappedText wrapped;
    wrapped.font = uiFont(TextStyle::body);
    wrapped.width = 120;
    wrapped.text = QString(200, QChar('w'));
    wrapped.maxLines = 3;
    const auto lines = wrapped.lines();
    ASSERT_EQ(lines.size(), 3);
    for (const auto& line : lines)
        EXPECT_LE(line.width, 120.0);
    EXPECT_TRUE(lines.last().text.endsWith(QChar(0x2026)));

    wrapped.text = "short\nnext";
    wrapped.maxLines = 0;
    const auto broken = wrapped.lines();
    ASSERT_EQ(broken.size(), 2);
    EXPECT_EQ(broken[0].text, "short");
    EXPECT_EQ(broken[1].text, "next");

    // A box one line high holds one line, whatever the line count allows.
    wrapped.text = "several words that need more than one line of room";
    wrapped.maxHeight = QFontMetricsF(wrapped.font).lineSpacing();
    EXPECT_EQ(wrapped.lines().size(), 1);
    wrapped.width = 0;
    EXPECT_TRUE(wrapped.lines().isEmpty());
}

// A path or an address in a wrapping text is never broken where it fits a
// line, and else only after one of its slashes, or anywhere inside a part
// between slashes that is itself wider than the line: in a painted text and
// in a label alike, at every width.
TEST(WrappedText, PathsAndAddressesBreakOnlyAfterASlashAndNotWhereTheyFitALine) {
    const QString address = "https://docs.claude.com/en/docs/claude-code/setup";
    const QString trash = "“/home/someone/.local/share/Trash”";
    const QString wide = "“/srv/backups/" + QString(60, QChar('x')) + "/snap-shot-2024/a-b.tar”:";
    const struct {
        const char* name;
        QString text;
        QString path;
    } cases[] = {
        {"the install address",
         "Claude Code isn’t installed. Install it from " + address +
             ", sign in with your Claude account, then try again.",
         address + ","},
        {"a Trash path",
         "The Trash folder " + trash +
             " can’t be used: it is a link to a folder on another volume.",
         trash},
        {"a path with a part wider than a line", "Couldn’t move " + wide + " not permitted.", wide},
    };
    const QFont font = uiFont(TextStyle::body);
    const QFontMetricsF metrics(font);
    // A picture of the texts in a narrow column, for people to look at.
    saveScreens(
        [&] {
            auto* column = new QWidget;
            QVBoxLayout* lines = columnLayout(column, 12);
            for (const auto& c : cases)
                lines->addWidget(new WrappingLabel(c.text));
            lines->setContentsMargins(8, 8, 8, 8);
            column->setFixedSize(230, lines->totalHeightForWidth(230));
            return column;
        },
        "wrapping-paths");
    WrappingLabel label;
    label.setFont(font);
    label.setContentsMargins(0, 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = c.text.indexOf(c.path);
        const qsizetype to = from + c.path.size();
        ASSERT_GE(from, 0);
        label.setText(c.text);
        // From the least width a wrapping label takes.
        for (int width = 70; width <= 800; width += 3) {
            // Where the lines end: in the label, and (its lines trimmed) in the painted text.
            std::vector<qsizetype> labelBreaks;
            qsizetype at = 0;
            for (const QString& line : label.linesForWidth(width))
                labelBreaks.push_back(at += line.size());
            std::vector<qsizetype> paintedBreaks;
            at = 0;
            for (const WrappedText::Line& line : WrappedText{c.text, font, qreal(width)}.lines()) {
                at = c.text.indexOf(line.text, at) + line.text.size();
                paintedBreaks.push_back(at);
            }
            for (const auto& breaks : {labelBreaks, paintedBreaks}) {
                for (const qsizetype end : breaks) {
                    if (end <= from || end >= to)
                        continue;
                    const QString shown = c.text.left(end).right(20) + "|" + c.text.mid(end, 20);
                    // (Measured apart, a text may come out a little narrower than laid out.)
                    EXPECT_GT(metrics.horizontalAdvance(c.path), width - 1)
                        << "broken though it fits, at " << width << ": " << shown.toStdString();
                    // After a slash, but after the slashes it starts with only
                    // where the part they start does not fit; else inside a
                    // part (with the slash after it) wider than the line.
                    const auto fits = [&](qsizetype start, qsizetype slash) {
                        const qsizetype stop = slash < 0 ? to : slash + 1;
                        return metrics.horizontalAdvance(c.text.mid(start, stop - start)) <=
                               width - 1;
                    };
                    const bool anythingBefore =
                        c.text.mid(from, end - from).contains(QRegularExpression("[A-Za-z0-9]"));
                    const bool afterSlash =
                        c.text[end - 1] == '/' &&
                        (anythingBefore || !fits(from, c.text.indexOf('/', end)));
                    const qsizetype partStart = c.text.lastIndexOf('/', end - 1) + 1;
                    EXPECT_TRUE(afterSlash || !fits(partStart, c.text.indexOf('/', end)))
                        << "broken inside a part at " << width << ": " << shown.toStdString();
                }
            }
        }
    }
}

TEST(WrappingLabel, TakesTheHeightOfItsLinesAtTheWidthItGets) {
    // A word far wider than the label, between ordinary words.
    const QString text = "Install it from https://example.com/" + QString(300, QChar('a')) +
                         " and sign in, then try again.";
    const struct {
        const char* name;
        QSizePolicy::Policy vertical;
        int width;
    } cases[] = {
        {"preferred, narrow", QSizePolicy::Preferred, 120},
        {"minimum, as a text that must not shrink", QSizePolicy::Minimum, 300},
        {"ignored", QSizePolicy::Ignored, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget box;
        QVBoxLayout* column = columnLayout(&box, 12);
        auto* label = new WrappingLabel(text);
        label->setSizePolicy(QSizePolicy::Preferred, c.vertical);
        column->addWidget(label);
        column->addStretch(1);
        box.resize(c.width, 2000);
        box.show();
        QApplication::processEvents();
        const QFontMetricsF metrics(label->font());
        const int lines = label->lineCountForWidth(c.width);
        // Every line fits: the text needs at least as many lines as its width
        // takes, and no line is lost.
        EXPECT_GE(lines, int(std::ceil(metrics.horizontalAdvance(text) / c.width)));
        EXPECT_EQ(label->width(), c.width);
        EXPECT_EQ(label->height(), label->heightForWidth(c.width));
        EXPECT_EQ(label->height(), int(std::ceil(lines * metrics.lineSpacing())));
        EXPECT_LE(label->minimumSizeHint().width(), 10 * label->fontMetrics().averageCharWidth());
    }

    // Limited to two lines, it is two lines high whatever its text.
    WrappingLabel limited(text);
    limited.setMaximumLines(2);
    EXPECT_EQ(limited.heightForWidth(120),
              int(std::ceil(2 * QFontMetricsF(limited.font()).lineSpacing())));
    // A line feed starts a line; a short text asks for no more than its width.
    WrappingLabel two("one\ntwo");
    EXPECT_EQ(two.lineCountForWidth(400), 2);
    EXPECT_LT(two.sizeHint().width(), 400);
    EXPECT_EQ(two.text(), "one\ntwo");

    // Around the width the text takes unwrapped, the lines counted are the
    // lines laid out, for texts that fit and texts that just do not.
    WrappingLabel counted;
    counted.setContentsMargins(0, 0, 0, 0);
    for (const QString& shortText :
         {QString(), QStringLiteral("one line"), QStringLiteral("one\ntwo words\n"),
          QStringLiteral("trailing spaces   "), QStringLiteral("a/short/path/name"),
          QStringLiteral("tab\tand words")}) {
        SCOPED_TRACE(shortText.toStdString());
        counted.setText(shortText);
        const int natural = counted.sizeHint().width();
        for (const int width :
             {natural - 4, natural - 2, natural - 1, natural, natural + 1, natural + 3, 5000}) {
            EXPECT_EQ(counted.lineCountForWidth(width), counted.linesForWidth(width).size())
                << "at " << width << " of " << natural;
        }
    }
}

TEST(WrappingLabel, SelectsByMouseAndCopiesWhatItSelected) {
    WrappingLabel label("first second\nthird");
    label.resize(400, label.heightForWidth(400));
    label.show();
    QApplication::processEvents();
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    label.selection().selectAll();
    EXPECT_TRUE(label.selection().isEmpty()) << "nothing selects until it is selectable";

    label.setSelectable(true);
    EXPECT_EQ(label.focusPolicy(), Qt::ClickFocus); // Tab passes it by
    const int lineHeight = label.fontMetrics().lineSpacing();
    const int firstWidth = label.fontMetrics().horizontalAdvance("first");
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(firstWidth / 2, lineHeight / 2));
    EXPECT_EQ(label.selection().selectedText(), "first");

    // A drag from the start of the first line into the second.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, lineHeight / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(label.width() - 1, lineHeight * 1.5),
                     label.mapToGlobal(QPointF(label.width() - 1, lineHeight * 1.5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &move);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() - 1, lineHeight * 1.5));
    EXPECT_EQ(label.selection().selectedText(), "first second\nthird");

    label.selection().select(6, 12);
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "second");
    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label.selection().selectedText(), label.text());

    // Return and Escape are left to the window.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&label, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(ElidedLabel, SelectingTheShownLineCopiesWhatTheEllipsisStandsFor) {
    const QString path = "/home/user/" + QString(300, QChar('a')) + "/line\nfeed.txt";
    ElidedLabel label(path, Qt::ElideMiddle);
    label.setSelectable(true);
    label.resize(200, label.sizeHint().height());
    const QString shown = label.shownText();
    ASSERT_TRUE(label.isElided());
    const int cut = int(shown.indexOf(QChar(0x2026)));
    ASSERT_GT(cut, 0);

    label.selection().selectAll();
    EXPECT_EQ(label.selection().selectedText(), path) << "the whole text, as written";
    label.selection().select(0, cut);
    EXPECT_EQ(label.selection().selectedText(), shown.left(cut));
    // From the start to past the ellipsis: the characters it hides come too.
    label.selection().select(0, cut + 2);
    EXPECT_EQ(label.selection().selectedText(),
              oneLine(path).left(oneLine(path).size() - (shown.size() - cut - 2)));

    // A press and a drag select what is under the pointer.
    const QPoint middle(label.width() / 2, label.height() / 2);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, middle.y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(label.width() - 1, middle.y()),
                     label.mapToGlobal(QPointF(label.width() - 1, middle.y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &move);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() - 1, middle.y()));
    EXPECT_EQ(label.selection().selectedText(), path);
}

TEST(Alert, ItsMessageWrapsInsideLongWordsAndShowsPlainly) {
    const QString message =
        "Couldn’t move:\n• /srv/" + QString(200, QChar('x')) + "/<b>x</b> %2: not permitted";
    std::unique_ptr<QMessageBox> alert(
        makeAlert(nullptr, QMessageBox::Warning, "Deletion Finished with Errors", message));
    alert->show();
    QApplication::processEvents();
    EXPECT_EQ(alert->text(), "Deletion Finished with Errors");
    EXPECT_EQ(alertMessage(alert.get()), message);
    EXPECT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(static_cast<QAbstractButton*>(alert->defaultButton()),
              alert->button(QMessageBox::Ok));
    auto* shown = alert->findChild<WrappingLabel*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isSelectable());
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    EXPECT_LE(shown->geometry().right(), alert->rect().right());
    EXPECT_GE(shown->lineCountForWidth(shown->width()), 4);
}

TEST(Symbols, EverySymbolDrawsInExactlyItsTintAtBothPixelRatios) {
    EXPECT_FALSE(QIcon::fromTheme("folder-symbolic").isNull())
        << "the icon theme is not reachable: " << QIcon::themeName().toStdString();
    const QColor tint(0x20, 0x80, 0xF0);
    for (const Symbol symbol : allSymbols) {
        for (const qreal dpr : {1.0, 2.0}) {
            const QPixmap pixmap = symbolPixmap(symbol, tint, 16, dpr);
            EXPECT_EQ(pixmap.devicePixelRatio(), dpr);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image.width(), int(16 * dpr));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 200)
                        continue;
                    ++opaque;
                    EXPECT_LE(std::abs(c.red() - tint.red()), 2);
                    EXPECT_LE(std::abs(c.blue() - tint.blue()), 2);
                }
            EXPECT_GT(opaque, 4) << "symbol " << int(symbol) << " is empty";
        }
    }
}

TEST(UiColors, NamedColoursFollowTheApplicationPalette) {
    useAppearance(false);
    EXPECT_FALSE(isDark(QApplication::palette()));
    QLabel* label = plainLabel("secondary", TextStyle::callout, UiColor::secondaryLabel);
    const QColor lightText = label->palette().color(QPalette::WindowText);
    EXPECT_NEAR(lightText.alphaF(), 0.55, 0.01);

    useAppearance(true);
    EXPECT_TRUE(isDark(QApplication::palette()));
    const QColor darkText = label->palette().color(QPalette::WindowText);
    EXPECT_GT(darkText.lightness(), lightText.lightness());
    EXPECT_EQ(uiColor(UiColor::orange), QColor(0xFF, 0x9F, 0x0A));
    useAppearance(false);
    EXPECT_EQ(uiColor(UiColor::orange), QColor(0xFF, 0x95, 0x00));
    delete label;
}

TEST(UiFont, StylesScaleFromTheBodyFontAndFollowItsChanges) {
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(before.family(), 10));
    EXPECT_DOUBLE_EQ(uiFont(TextStyle::largeTitle).pointSizeF(), 20.0);
    EXPECT_EQ(uiFont(TextStyle::headline).weight(), QFont::Bold);
    EXPECT_EQ(uiFont(TextStyle::title3, QFont::Medium).weight(), QFont::Medium);
    EXPECT_GE(uiFont(TextStyle::caption).pointSizeF(), 7.0);
    EXPECT_NE(uiFont(TextStyle::caption, {}, true).family(), uiFont(TextStyle::caption).family());
    EXPECT_DOUBLE_EQ(pointFont(13).pointSizeF(), 10.0);

    QLabel label;
    setUiFont(&label, TextStyle::title2);
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 13.1);
    QApplication::setFont(QFont(before.family(), 20));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 26.2);
    QApplication::setFont(before);
}

// Its shortened line is kept between paints: after every change of text,
// width, font or mode it is still the line made afresh for them.
TEST(ElidedLabel, ShowsTheLineForItsCurrentTextWidthFontAndMode) {
    ElidedLabel label(QString(255, QChar('L')), Qt::ElideMiddle);
    label.resize(160, label.sizeHint().height());
    const struct {
        const char* change;
        std::function<void()> apply;
        Qt::TextElideMode mode;
    } changes[] = {
        {"none", [] {}, Qt::ElideMiddle},
        {"text", [&] { label.setText("x" + QString(254, QChar('M'))); }, Qt::ElideMiddle},
        {"width", [&] { label.resize(90, label.height()); }, Qt::ElideMiddle},
        {"font", [&] { label.setFont(QFont(label.font().family(), 20)); }, Qt::ElideMiddle},
        {"mode", [&] { label.setElideMode(Qt::ElideRight); }, Qt::ElideRight},
        {"short text", [&] { label.setText("ab"); }, Qt::ElideRight},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const QString before = label.shownText();
        c.apply();
        const QString line = oneLine(label.text());
        const QFontMetricsF metrics(label.font());
        const QString fresh = elidedLine(line, metrics, c.mode, label.contentsRect().width());
        EXPECT_EQ(label.shownText(), fresh);
        EXPECT_EQ(label.isElided(), fresh != line);
        EXPECT_TRUE(c.change == std::string("none") || fresh != before) << fresh.toStdString();
        EXPECT_EQ(label.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance(line))) + 1);
    }
}

TEST(ElidedLabel, ShortensInTheMiddleAndShowsTheWholeTextAsPlainTooltip) {
    const QString path = "/home/user/<b>x</b>/" + QString(300, QChar('a')) + "/%2/end.txt";
    ElidedLabel label(path, Qt::ElideMiddle);
    label.resize(200, label.sizeHint().height());
    const QString shown = label.shownText();
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("end.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(QString(label.toolTip()).remove(QChar(0x2060)), path);
    EXPECT_FALSE(Qt::mightBeRichText(label.toolTip()));

    label.setText("a\nb");
    label.resize(400, label.height());
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.shownText(), QString("a") + QChar(0x21B5) + "b");

    // Left to the widget around it: no tooltip of its own, shortened or not.
    label.setText(path);
    label.resize(200, label.height());
    ASSERT_TRUE(label.isElided());
    EXPECT_FALSE(label.toolTip().isEmpty());
    label.setShowsWholeTextAsToolTip(false);
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(150, label.height());
    label.setText(path + "/more");
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(Spinner, TurnsOnlyWhileVisible) {
    Spinner spinner(32);
    EXPECT_FALSE(spinner.isAnimating());
    spinner.show();
    EXPECT_TRUE(spinner.isAnimating());
    spinner.hide();
    EXPECT_FALSE(spinner.isAnimating());
}

// Where a button's symbol ink ends and its title's ink starts, and the free
// room on either side, measured in the picture of the button.
struct ButtonInk {
    int left = -1;      // first column of the symbol
    int symbolEnd = -1; // last column of the symbol
    int titleStart = -1;
    int right = -1; // last column of the title
};

ButtonInk inkOf(QPushButton& button) {
    const QImage picture = button.grab().toImage();
    const auto isSymbol = [](QColor c) {
        return c.red() > 150 && c.green() < 110 && c.blue() < 110;
    };
    const auto isTitle = [&](QColor c) { return !isSymbol(c) && c.lightness() < 110; };
    ButtonInk ink;
    // Inside the bevel: a few pixels off every edge.
    for (int x = 3; x < picture.width() - 3; ++x) {
        for (int y = 3; y < picture.height() - 3; ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (isSymbol(c)) {
                if (ink.left < 0)
                    ink.left = x;
                ink.symbolEnd = x;
            } else if (isTitle(c) && ink.symbolEnd >= 0) {
                if (ink.titleStart < 0)
                    ink.titleStart = x;
                ink.right = x;
            }
        }
    }
    return ink;
}

TEST(Controls, ASymbolAndItsTitleLieTheStylesGapApartAndCentred) {
    for (const Symbol symbol : {Symbol::minus, Symbol::arrowClockwise, Symbol::trash}) {
        QPushButton button(QStringLiteral("Illi"));
        setButtonSymbol(&button, symbol, UiColor::red, 16);
        button.resize(button.sizeHint());
        const ButtonInk ink = inkOf(button);
        ASSERT_GE(ink.titleStart, 0) << int(symbol);
        // At least the style's 4 px between the two inks (the title's own
        // bearing comes on top), and as much room on either side of the pair.
        EXPECT_GE(ink.titleStart - ink.symbolEnd - 1, 4) << int(symbol);
        EXPECT_LE(ink.titleStart - ink.symbolEnd - 1, 7) << int(symbol);
        const int leftRoom = ink.left;
        const int rightRoom = button.width() - 1 - ink.right;
        EXPECT_LE(std::abs(leftRoom - rightRoom), 3) << leftRoom << " " << rightRoom;
    }

    // A button without a title keeps its bare symbol.
    QPushButton bare;
    setButtonSymbol(&bare, Symbol::chevronUp, UiColor::label, 16);
    EXPECT_EQ(bare.iconSize(), QSize(16, 16));
}

// A control added to a window built long ago is linked between its reading
// order neighbours, also out of an inner layout and past a child no layout
// places; one taken out leaves the order at once.
TEST(TabOrder, NewControlsJoinBetweenTheirNeighboursAndRemovedOnesLeave) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* a = new QPushButton("a");
    column->addWidget(a);
    auto* row = new QHBoxLayout;
    auto* b = new QPushButton("b");
    row->addWidget(b);
    column->addLayout(row);
    auto* d = new QPushButton("d");
    column->addWidget(d);
    auto* e = new QPushButton("e", &window); // placed by no layout: after the others
    keepTabOrderInReadingOrder(&window);
    const auto order = [&] {
        QStringList names;
        QWidget* stop = a;
        do {
            if (stop->focusPolicy() & Qt::TabFocus)
                names << static_cast<QPushButton*>(stop)->text();
            stop = stop->nextInFocusChain();
        } while (stop != a);
        return names;
    };
    ASSERT_EQ(order(), (QStringList{"a", "b", "d", "e"}));

    // A group of two at the end of the inner row: after b, before d.
    auto* pair = new QWidget;
    auto* inside = new QHBoxLayout(pair);
    inside->addWidget(new QPushButton("c1"));
    inside->addWidget(new QPushButton("c2"));
    row->addWidget(pair);
    EXPECT_EQ(nextTabStopInReadingOrder(pair), d);
    linkIntoTabOrder(pair);
    EXPECT_EQ(order(), (QStringList{"a", "b", "c1", "c2", "d", "e"}));
    // After the last stop comes the first again.
    EXPECT_EQ(nextTabStopInReadingOrder(e), a);

    removeFromWindow(b);
    EXPECT_EQ(order(), (QStringList{"a", "c1", "c2", "d", "e"}));
    EXPECT_EQ(b->parentWidget(), nullptr);
    // Several at once, one of them out of an inner layout: the same.
    const QPointer<QWidget> gonePair = pair;
    removeFromWindow(std::vector<QWidget*>{pair, d});
    EXPECT_EQ(order(), (QStringList{"a", "e"}));
    EXPECT_NE(d->window(), &window);
    EXPECT_EQ(row->indexOf(pair), -1);
    EXPECT_EQ(column->indexOf(d), -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gonePair.isNull());
}

// Widgets of keys that stay are kept, new ones take their places in order and
// in the Tab order, and those that go leave the layout and the window. The
// focus of a widget that goes passes to the same control of the next one, else
// of the one before, else on by reading order.
TEST(KeyedWidgets, KeepWhatStaysAndPutNewWidgetsInTheirPlaces) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->addStretch(1);
    column->addWidget(list);
    auto* after = new QPushButton("after");
    column->addWidget(after);
    KeyedWidgets widgets(rows, {[](KeyedWidgets::Key key) -> QWidget* {
                                    return new QPushButton(QString::number(key));
                                },
                                {}});
    const auto texts = [&] {
        QStringList shown;
        for (int i = 0; i + 1 < rows->count(); ++i)
            shown << static_cast<QPushButton*>(rows->itemAt(i)->widget())->text();
        return shown;
    };
    const auto tabOrder = [&] {
        QStringList names;
        for (QWidget* stop = after->nextInFocusChain(); stop != after;
             stop = stop->nextInFocusChain()) {
            if (stop->isVisible() && (stop->focusPolicy() & Qt::TabFocus))
                names << static_cast<QPushButton*>(stop)->text();
        }
        return names << "after";
    };
    widgets.update({1, 2, 3});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    keepTabOrderInReadingOrder(&window);
    const std::vector<QWidget*> first = widgets.widgets();
    first[1]->setFocus(Qt::TabFocusReason);

    widgets.update({1, 3, 4});
    EXPECT_EQ(texts(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(widgets.widgets()[0], first[0]);
    EXPECT_EQ(widgets.widgets()[1], first[2]);
    EXPECT_EQ(QApplication::focusWidget(), first[2]);
    EXPECT_EQ(tabOrder(), (QStringList{"1", "3", "4", "after"}));
    // The widget that went is out of the window and deleted once asked.
    QPointer<QWidget> gone = first[1];
    EXPECT_EQ(gone->parentWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(gone.isNull());

    // Out of order: one of the two is made again in its new place.
    widgets.update({4, 3});
    EXPECT_EQ(texts(), (QStringList{"4", "3"}));
    EXPECT_EQ(tabOrder(), (QStringList{"4", "3", "after"}));
    // The last one goes with the focus: the one before it takes it.
    widgets.widgets()[1]->setFocus(Qt::TabFocusReason);
    widgets.update({4});
    EXPECT_EQ(QApplication::focusWidget(), widgets.widgets()[0]);
    // None is left to take it: the next control in reading order does.
    widgets.update({});
    EXPECT_EQ(QApplication::focusWidget(), after);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(texts().isEmpty());
}

TEST(Controls, EaseOutFollowsTheStandardCurve) {
    const QEasingCurve curve = easeOutCurve();
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.685, 0.02);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.0), 0.0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1.0), 1.0);
}

// A sheet of every symbol in the colours the screens use, for people to look at.
TEST(Symbols, GallerySavedForBothAppearances) {
    saveScreens(
        [] {
            auto* sheet = new QWidget;
            sheet->setAutoFillBackground(true);
            auto* grid = new QGridLayout(sheet);
            const UiColor colors[] = {UiColor::label, UiColor::secondaryLabel, UiColor::accent,
                                      UiColor::orange, UiColor::green};
            int column = 0;
            for (const Symbol symbol : allSymbols) {
                for (int row = 0; row < 5; ++row)
                    grid->addWidget(new SymbolButton(symbol, colors[row], 20), row, column);
                ++column;
            }
            auto* spinner = new Spinner(32);
            grid->addWidget(spinner, 5, 0, 1, 2);
            auto* elided =
                new ElidedLabel("/a/very/long/path/that/does/not/fit/into/the/label.txt");
            elided->setFixedWidth(160);
            grid->addWidget(elided, 5, 2, 1, 8);
            grid->addWidget(boldMarkedLabel("**Scan + AI** marks <b>x</b>", TextStyle::callout,
                                            UiColor::secondaryLabel),
                            5, 10, 1, 12);
            return sheet;
        },
        "kit-symbols");
    SUCCEED();
}
