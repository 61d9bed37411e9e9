#include "kit/Alert.h"
#include "kit/Controls.h"
#include "kit/ElidedLabel.h"
#include "kit/Layouts.h"
#include "kit/PlainText.h"
#include "kit/Spinner.h"
#include "kit/SymbolButton.h"
#include "kit/Symbols.h"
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
#include <QPushButton>
#include <QTest>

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

TEST(PlainText, OneLineShowsControlsVisiblyAndIsolatesDirectionChanges) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"<b>x</b>", "<b>x</b>"},
        {"%2", "%2"},
        {"a\nb\tc\rd",
         QString("a") + QChar(0x21B5) + "b" + QChar(0x21E5) + "c" + QChar(0x21B5) + "d"},
        {QString("x") + QChar(0x7F) + QChar(0x1B) + QChar(0x85),
         QString("x") + QChar(0xFFFD) + QChar(0xFFFD) + QChar(0xFFFD)},
        {QString("a") + QChar(0x200F) + "b",
         QString(QChar(0x2068)) + "a" + QChar(0x200F) + "b" + QChar(0x2069)},
        {QString("evil") + QChar(0x202E) + "gpj.exe",
         QString(QChar(0x2068)) + "evil" + QChar(0x202E) + "gpj.exe" + QChar(0x2069)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oneLine(c.in), c.out) << c.in.toStdString();
}

TEST(PlainText, ToolTipsShowMarkupAsWrittenAndEmptyShowsNone) {
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
    const QString tip = plainToolTip("<b>x</b> %2");
    EXPECT_TRUE(tip.contains("&lt;b&gt;x&lt;/b&gt; %2")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));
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

TEST(ElidedLabel, ShortensInTheMiddleAndShowsTheWholeTextAsPlainTooltip) {
    const QString path = "/home/user/<b>x</b>/" + QString(300, QChar('a')) + "/%2/end.txt";
    ElidedLabel label(path, Qt::ElideMiddle);
    label.resize(200, label.sizeHint().height());
    const QString shown = label.shownText();
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("end.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(label.toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));

    label.setText("a\nb");
    label.resize(400, label.height());
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.shownText(), QString("a") + QChar(0x21B5) + "b");
}

TEST(Spinner, TurnsOnlyWhileVisible) {
    Spinner spinner(32);
    EXPECT_FALSE(spinner.isAnimating());
    spinner.show();
    EXPECT_TRUE(spinner.isAnimating());
    spinner.hide();
    EXPECT_FALSE(spinner.isAnimating());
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
