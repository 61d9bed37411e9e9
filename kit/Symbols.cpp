/*
 * Turns a symbol into a tinted pixmap, an icon or a painted square. For each symbol a Source lists
 * where its shape may come from; shape() tries those sources in a fixed order and returns an
 * untinted pixmap of exact pixel size. symbolPixmap recolours that shape and caches it by symbol,
 * colour, size, pixel ratio and layout direction, and paintSymbol, symbolIcon and setButtonSymbol
 * build on it. setButtonSymbol registers a StyleBinding applier so the button's icon is rebuilt in
 * a freshly read colour when the palette changes.
 */
#include "kit/Symbols.h"

#include "kit/StyleBinding.h"
#include "kit/SymbolDrawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

#include <array>
#include <cmath>

namespace {

// Where one symbol's shape may come from: icon theme names, the current style's standard pixmap
// and this program's own drawing.
struct Source {
    std::array<const char*, 2> themeNames; // tried in order; unused ones are null
    QStyle::StandardPixmap standard;       // the style's stand-in, or none
    bool drawn;                            // drawn here before anything else
};

constexpr QStyle::StandardPixmap none = QStyle::SP_CustomBase;

Source source(Symbol symbol) {
    // Read on every call, so a change of layout direction picks the mirrored chevron next time;
    // the cache key in symbolPixmap includes the direction too.
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    switch (symbol) {
    case Symbol::arrowClockwise:
        return {{"view-refresh-symbolic"}, QStyle::SP_BrowserReload, false};
    case Symbol::folder:
        return {{"folder-symbolic"}, QStyle::SP_DirIcon, false};
    case Symbol::doc:
        return {{"text-x-generic-symbolic"}, QStyle::SP_FileIcon, false};
    case Symbol::sparkles:
        // Drawn-only symbols have no theme name; with drawn set, shape() tries the drawing first.
        return {{}, none, true};
    case Symbol::lockShield:
        return {{"security-high-symbolic"}, none, false};
    case Symbol::lock:
        return {{"changes-prevent-symbolic", "system-lock-screen-symbolic"}, none, false};
    case Symbol::checkmarkSeal:
    case Symbol::checkmarkSealFill:
        // The seals use their drawing and fall back to the style's apply button only if drawSymbol
        // has no case for them.
        return {{}, QStyle::SP_DialogApplyButton, true};
    case Symbol::checkmarkCircleFill:
        return {{"emblem-default-symbolic"}, QStyle::SP_DialogApplyButton, false};
    case Symbol::exclamationmarkTriangleFill:
        return {{"dialog-warning-symbolic"}, QStyle::SP_MessageBoxWarning, false};
    case Symbol::xmarkOctagonFill:
        return {{"dialog-error-symbolic"}, QStyle::SP_BrowserStop, false};
    case Symbol::questionmarkCircleFill:
        return {{"dialog-question-symbolic"}, QStyle::SP_MessageBoxQuestion, false};
    case Symbol::clockArrowCirclepath:
        return {{"document-open-recent-symbolic"}, none, false};
    case Symbol::externalDrive:
        return {{"drive-harddisk-symbolic"}, QStyle::SP_DriveHDIcon, false};
    case Symbol::chevronUp:
        return {{"go-up-symbolic"}, QStyle::SP_FileDialogToParent, false};
    case Symbol::chevronRight:
        // Right to left, the chevron takes the theme's left-pointing arrow.
        if (rtl)
            return {{"go-previous-symbolic"}, none, false};
        return {{"go-next-symbolic"}, none, false};
    case Symbol::arrowTurnUpRight:
        return {{}, QStyle::SP_FileLinkIcon, true};
    case Symbol::questionmarkSquareDashed:
        return {{}, QStyle::SP_FileIcon, true};
    case Symbol::eyeSlash:
        return {{"view-conceal-symbolic"}, none, false};
    case Symbol::tray:
    case Symbol::trayFull:
        return {{}, none, true};
    case Symbol::trayAndArrowDown:
        return {{"folder-download-symbolic"}, none, false};
    case Symbol::trash:
        return {{"user-trash-symbolic"}, QStyle::SP_TrashIcon, false};
    case Symbol::xmarkCircleFill:
        return {{}, QStyle::SP_LineEditClearButton, true};
    case Symbol::plus:
        return {{"list-add-symbolic"}, none, false};
    case Symbol::minus:
        return {{"list-remove-symbolic"}, none, false};
    }
    // Reached only for a value no case matches, which ends in the empty square.
    return {{}, none, false};
}

// A pixmap of exactly side × side pixels: the theme may answer a smaller size.
QPixmap exactly(const QPixmap& pixmap, int side) {
    // Returned unchanged only when already side × side at ratio 1; otherwise it is scaled smoothly
    // into a fresh transparent square, so a 16 px answer to a 32 px request is stretched to 32.
    if (pixmap.width() == side && pixmap.height() == side && pixmap.devicePixelRatio() == 1)
        return pixmap;
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, side, side), pixmap, QRectF(QPointF(), pixmap.size()));
    return result;
}

// The symbol's shape at the pixel size, in any colour; tinting follows.
QPixmap shape(Symbol symbol, int px, qreal dpr) {
    // Counts device pixels: 16 px at ratio 2 gives 32; never below 1, so a zero request still
    // yields a valid pixmap.
    const int side = std::max(1, int(std::lround(px * dpr)));
    const Source from = source(symbol);
    auto drawn = [&]() -> QPixmap {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Maps the 24-unit drawing box onto the pixmap: at side 32 each unit covers about 1.33
        // pixels.
        painter.scale(side / 24.0, side / 24.0);
        // Any opaque colour would do: symbolPixmap keeps only the alpha.
        painter.setPen(Qt::black);
        // A symbol without a drawing yields a null pixmap, so the next source is tried.
        if (!drawSymbol(painter, symbol))
            return {};
        return pixmap;
    };
    if (from.drawn) {
        if (QPixmap pixmap = drawn(); !pixmap.isNull())
            return pixmap;
    }
    for (const char* name : from.themeNames) {
        if (!name)
            continue;
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull()) {
            QPixmap pixmap = icon.pixmap(QSize(side, side));
            if (!pixmap.isNull())
                return exactly(pixmap, side);
        }
    }
    if (QPixmap pixmap = drawn(); !pixmap.isNull())
        return pixmap;
    if (from.standard != none) {
        QPixmap pixmap =
            QApplication::style()->standardIcon(from.standard).pixmap(QSize(side, side));
        if (!pixmap.isNull())
            return exactly(pixmap, side);
    }
    // Nothing at all: an empty square keeps layouts steady.
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

// Appends the system icon folder to the search paths only when it is missing from them and exists
// on disk, and chooses Adwaita when no theme is named or only hicolor is.
void installIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    const QString system = QStringLiteral("/usr/share/icons");
    if (!paths.contains(system) && QDir(system).exists()) {
        paths.append(system);
        QIcon::setThemeSearchPaths(paths);
    }
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QPixmap symbolPixmap(Symbol symbol, const QColor& color, int px, qreal devicePixelRatio) {
    // Shared by every call to this function for the life of the program.
    static QHash<QString, QPixmap> cache;
    // The colour enters as hexadecimal ARGB, so colours differing only in alpha get separate
    // entries: symbol 3, opaque black, 16 px, ratio 2, left to right gives "3/ff000000/16/2/0".
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(symbol))
                            .arg(color.rgba(), 0, 16)
                            .arg(px)
                            .arg(devicePixelRatio)
                            .arg(int(QGuiApplication::layoutDirection()));
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QPixmap pixmap = shape(symbol, px, devicePixelRatio);
    // Ratio 1 while tinting so painter coordinates match pixmap.rect() in raw pixels; the real
    // ratio is restored afterwards so the pixmap paints at its logical size.
    pixmap.setDevicePixelRatio(1);
    {
        QPainter painter(&pixmap);
        // SourceIn keeps each pixel's alpha from the shape and takes its colour from the fill, so
        // a black drawing and a coloured theme icon both come out in color.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Past 512 entries the whole cache is dropped, and later lookups rebuild what they need.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon symbolIcon(Symbol symbol, const QColor& color, int px) {
    QIcon icon;
    // A 1× and a 2× pixmap, so the icon has a sharper one for high-density screens.
    icon.addPixmap(symbolPixmap(symbol, color, px, 1.0));
    icon.addPixmap(symbolPixmap(symbol, color, px, 2.0));
    return icon;
}

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color) {
    // Renders at the painting device's pixel ratio, or 1 when the painter has no device.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The symbol stays square: a 30 × 20 rectangle gets a 20 × 20 symbol centred in it.
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // Rounded up to whole pixels for the cache key, so 15.2 asks for a 16 px pixmap that is then
    // drawn into the exact 15.2 square.
    const QPixmap pixmap = symbolPixmap(symbol, color, int(std::ceil(side)), dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

namespace {

// A push button reserves 4 px between its icon and its title (the common
// style's gap, also the tool buttons'), but Qt 6.4 draws the title only half
// of it after the icon. An icon carrying the other half on each side puts the
// title the whole gap away and keeps the pair centred in the button.
constexpr int titleGapReserved = 4;
constexpr int titleGapDrawn = titleGapReserved / 2;
constexpr int titleGapPadding = titleGapReserved - titleGapDrawn;

// Widens a pixmap by padding logical pixels on the left and right: padding 2 at ratio 2 adds 4
// pixels each side, so 32 × 32 becomes 40 × 32.
QPixmap padded(const QPixmap& symbol, int padding) {
    const qreal ratio = symbol.devicePixelRatio();
    const int extra = int(std::lround(padding * ratio));
    QPixmap wide(symbol.width() + 2 * extra, symbol.height());
    wide.fill(Qt::transparent);
    {
        QPainter painter(&wide);
        QPixmap plain = symbol;
        // Ratio 1 on the copy so drawPixmap places it at extra in raw pixels, as on the canvas,
        // which still has ratio 1.
        plain.setDevicePixelRatio(1);
        painter.drawPixmap(extra, 0, plain);
    }
    wide.setDevicePixelRatio(ratio);
    return wide;
}

} // namespace

void setButtonSymbol(QAbstractButton* button, Symbol symbol, UiColor color, int px) {
    // The applier runs now and again on each palette or theme change, so the tint is re-read from
    // the palette every time; a later call replaces this applier.
    StyleBinding::of(button).setSymbolApplier([button, symbol, color, px] {
        const QColor tint = uiColor(color);
        // The title is read when the applier runs: an untitled button gets the plain icon, a
        // titled one the padded icon.
        if (button->text().isEmpty()) {
            button->setIcon(symbolIcon(symbol, tint, px));
            button->setIconSize(QSize(px, px));
            return;
        }
        QIcon icon;
        for (const qreal ratio : {1.0, 2.0})
            icon.addPixmap(padded(symbolPixmap(symbol, tint, px, ratio), titleGapPadding));
        button->setIcon(icon);
        // The icon size includes the padding: a 16 px symbol asks for 20 × 16.
        button->setIconSize(QSize(px + 2 * titleGapPadding, px));
    });
}

// Internal drives take the theme's hard disk icon, others its removable media icon; the style's
// drive icon stands in when the theme lacks the name.
QIcon volumeIcon(bool internal) {
    const QString name =
        internal ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-removable-media");
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
}

// The theme's folder icon, or the style's when the theme has none.
QIcon folderIcon() {
    return QIcon::fromTheme(QStringLiteral("folder"),
                            QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}
