/*
 * Settings pane that lists the folders AI review must never mark, backed by NeverSuggestStore. The
 * store is the only source of the list: adding, removing and the row menu all write to it, and its
 * pathsChanged signal rebuilds every row. The selected path is kept by value in selection_, so it
 * survives rebuilds and decides whether the remove button is enabled. A custom delegate paints
 * each row, and a label laid over the list's viewport shows placeholder text while the list is
 * empty. The folder chooser can be replaced, and chooseNeverSuggestFolders is used when none is
 * given.
 */
#include "views/NeverSuggestSettings.h"

#include "kit/AccessibleRows.h"
#include "kit/Alert.h"
#include "kit/Controls.h"
#include "kit/FocusKeeper.h"
#include "kit/PlainText.h"
#include "kit/SymbolButton.h"
#include "kit/Symbols.h"
#include "model/Formatting.h"
#include "model/NeverSuggestStore.h"
#include "platform/FileManager.h"
#include "state/AppState.h"
#include "views/FolderDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Rows keep the full path under this role, while the display role holds the shortened form, so
// every action reads the path from here.
constexpr int pathRole = Qt::UserRole;

// "not found" when nothing exists at a path. Asked each time a row is drawn,
// never kept: the folder may go or come back while the window is open.
QString noteFor(const QString& path) {
    return QFileInfo::exists(path)
               ? QString()
               : QCoreApplication::translate("NeverSuggestSettings", "not found");
}

// One row: the symbol, the path on one line shortened in the middle, and
// "not found" at the end for a folder that is gone.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the row's background, selection and alternating colours with the text
    // cleared so that it paints no text of its own; the symbol, note and path are then drawn on
    // top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.text.clear();
        const QWidget* widget = option.widget;
        // Without a view widget in the option, the application style is used instead.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QColor text =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = text;
        // Secondary text is the text colour made more transparent, less so on a selected row so it
        // stays readable against the highlight.
        secondary.setAlphaF(selected ? 0.8f : 0.55f);

        // The row fills from the right: the note takes its width first and the path gets what
        // remains after the symbol. For example, with area left 6, width 400, symbol 16 and a note
        // 50 wide, right becomes 405 - 58 = 347 and the path gets 347 - 6 - 16 - 8 = 317.
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const int symbol = symbolSide();
        paintSymbol(*painter, Symbol::eyeSlash,
                    QRectF(area.left(), area.center().y() - symbol / 2.0, symbol, symbol),
                    secondary);
        int right = area.right();
        const QString note = noteFor(index.data(pathRole).toString());
        // save and restore keep the font and pen changes away from the focus frame drawn
        // afterwards.
        painter->save();
        if (!note.isEmpty()) {
            const QFont caption = uiFont(TextStyle::caption);
            const int width = QFontMetrics(caption).horizontalAdvance(note);
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(right - width, area.top(), width, area.height()),
                              Qt::AlignVCenter | Qt::AlignRight, note);
            right -= width + spacing;
        }
        const QRect pathRect(area.left() + symbol + spacing, area.top(),
                             right - area.left() - symbol - spacing, area.height());
        painter->setFont(option.font);
        painter->setPen(text);
        // The path goes through oneLine and is then elided in the middle, so both its start and
        // its last components stay visible when it does not fit.
        const QString shown = option.fontMetrics.elidedText(
            oneLine(index.data(Qt::DisplayRole).toString()), Qt::ElideMiddle, pathRect.width());
        painter->drawText(pathRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        painter->restore();
        paintFocusFrame(*painter, option, option.rect, option.palette);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Width 0 lets the row fill the viewport, which has no horizontal scroll bar. The height
        // is the larger of the font height and the symbol plus 6, for example 17 and 16 give 23,
        // and uniform item sizes apply it to every row.
        return {0, std::max(option.fontMetrics.height(), symbolSide()) + 6};
    }

private:
    static constexpr int margin = 6;
    static constexpr int spacing = 8;
    // The symbol's side follows the body font's height, so it scales with the text.
    static int symbolSide() { return QFontMetrics(uiFont(TextStyle::body)).height(); }
};

// The tooltip text also becomes the accessible name, because the button shows only a symbol.
SymbolButton* barButton(Symbol symbol, const QString& help) {
    auto* button = new SymbolButton(symbol, UiColor::label, 14);
    button->setFixedSize(22, 18);
    setPlainToolTip(button, help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

NeverSuggestSettings::NeverSuggestSettings(NeverSuggestStore& store, FolderChooser chooseFolders,
                                           QWidget* parent)
    : QWidget(parent), store_(store), chooseFolders_(std::move(chooseFolders)),
      list_(new QListWidget),
      empty_(plainLabel(tr("No folders yet. Right-click a folder and choose “Don’t Suggest "
                           "Again”, or press +."),
                        TextStyle::body, UiColor::secondaryLabel, {}, list_->viewport())) {
    // An empty chooser falls back to the standard folder dialog.
    if (!chooseFolders_)
        chooseFolders_ = chooseNeverSuggestFolders;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    const QString title = tr("Never Suggest Deleting");
    column->addWidget(plainLabel(title, TextStyle::title3, UiColor::label, QFont::DemiBold));
    auto* explanation = plainLabel(
        tr("AI review will never mark these folders or anything inside them — for example "
           "caches you rely on. You can still delete them yourself. Folders Linux refused to "
           "move are added here automatically."),
        TextStyle::body, UiColor::secondaryLabel);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    list_->setAccessibleName(title);
    exposeRowsOnlyWhileShown(list_);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The delegate is parented to the list, which owns it from here on.
    list_->setItemDelegate(new RowDelegate(list_));
    list_->setUniformItemSizes(true);
    // The filter resizes the placeholder whenever the viewport changes size.
    list_->viewport()->installEventFilter(this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setMargin(30);
    // The placeholder lets mouse events pass through to the list beneath it.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(list_, 1);
    column->addWidget(makeBottomBar());

    connect(list_, &QListWidget::itemSelectionChanged, this,
            &NeverSuggestSettings::followSelection);
    // A menu appears only over a row; a click in empty space shows none.
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QListWidgetItem* item = list_->itemAt(pos))
            rowMenu(item->data(pathRole).toString())->popup(list_->viewport()->mapToGlobal(pos));
    });
    // Every change in the store rebuilds the list, and the call below fills it the first time.
    connect(&store_, &NeverSuggestStore::pathsChanged, this, &NeverSuggestSettings::rebuild);
    rebuild();
}

QWidget* NeverSuggestSettings::makeBottomBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    add_ = barButton(Symbol::plus, tr("Add a folder"));
    remove_ = barButton(Symbol::minus, tr("Remove the selected folder from the list"));
    count_ = plainLabel(QString(), TextStyle::caption, UiColor::secondaryLabel);
    row->addWidget(add_);
    row->addWidget(remove_);
    row->addStretch(1);
    row->addWidget(count_);
    connect(add_, &SymbolButton::clicked, this, &NeverSuggestSettings::addFolders);
    connect(remove_, &SymbolButton::clicked, this, &NeverSuggestSettings::removeSelected);
    return bar;
}

void NeverSuggestSettings::rebuild() {
    const QStringList& paths = store_.paths();
    // Without the blocker, clear() would report an empty selection, followSelection would reset
    // selection_, and the row could not be selected again below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(list_);
        item->setData(pathRole, path);
        item->setData(Qt::DisplayRole, abbreviatingHome(path));
        item->setToolTip(nameToolTip(path));
        if (selection_ && *selection_ == path)
            item->setSelected(true);
    }
    // A selected path that the store no longer holds is forgotten, which disables the remove
    // button.
    if (selection_ && !paths.contains(*selection_))
        selection_.reset();
    empty_->setVisible(paths.isEmpty());
    // An empty list has nothing to act on: no Tab stop then.
    list_->setFocusPolicy(paths.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    if (paths.isEmpty())
        focusLeaves({list_}, add_);
    // %n picks the singular or plural form from the count.
    count_->setText(tr("%n folder(s)", nullptr, int(paths.size())));
    setEnabledKeepingFocus(remove_, selection_.has_value());
}

void NeverSuggestSettings::followSelection() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // In single selection mode the first selected item is the only one.
    if (selected.isEmpty())
        selection_.reset();
    else
        selection_ = selected.first()->data(pathRole).toString();
    setEnabledKeepingFocus(remove_, selection_.has_value());
}

std::optional<QString> NeverSuggestSettings::selection() const {
    return selection_;
}

QString NeverSuggestSettings::rowNote(int row) const {
    const QListWidgetItem* item = list_->item(row);
    // A row out of range gives an empty string, the same as a folder that exists.
    return item ? noteFor(item->data(pathRole).toString()) : QString();
}

// The path is captured by value, so the actions still work if the row is rebuilt while the menu is
// open; the menu deletes itself when it closes.
QMenu* NeverSuggestSettings::rowMenu(const QString& path) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Show in File Manager"), this, [this, path] {
        Platform::FileManager::reveal(
            {QFile::encodeName(path)}, [self = QPointer<NeverSuggestSettings>(this)](
                                           const Platform::FileManager::RevealOutcome& outcome) {
                // The callback holds a QPointer, so it does nothing if the pane is gone by then;
                // an alert appears only when the outcome's route is none.
                if (!self || outcome.route != Platform::FileManager::RevealRoute::none)
                    return;
                // The message may quote a path: its controls show.
                QMessageBox* alert =
                    makeAlert(self->window(), QMessageBox::Warning,
                              Platform::FileManager::failureTitle(), eachLine(outcome.problem));
                alert->setAttribute(Qt::WA_DeleteOnClose);
                alert->open();
            });
    });
    // Removal goes through the store, whose pathsChanged signal rebuilds the list.
    menu->addAction(tr("Remove from List"), this, [this, path] { store_.remove(path); });
    return menu;
}

void NeverSuggestSettings::addFolders() {
    // Each chosen URL is standardized before it is stored, and an empty result adds nothing.
    for (const QUrl& url : chooseFolders_(window()))
        store_.add(AppState::standardizedPath(url));
}

void NeverSuggestSettings::removeSelected() {
    const std::optional<QString> path = selection_;
    // The selection is dropped before the removal so the rebuild it triggers does not select
    // anything again; with nothing selected, the list is rebuilt directly to refresh the remove
    // button.
    selection_.reset();
    if (path)
        store_.remove(*path);
    else
        rebuild();
}

// Notes are never cached, so repainting the viewport makes the delegate check every visible folder
// again.
void NeverSuggestSettings::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Back from the file manager, say: the rows look at their folders again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        list_->viewport()->update();
}

bool NeverSuggestSettings::eventFilter(QObject* watched, QEvent* event) {
    // The placeholder covers the viewport's whole area, and the event is still passed on to the
    // base class.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        empty_->setGeometry(list_->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

// This is the shortened display text, not the full path that rowNote checks.
QString NeverSuggestSettings::rowText(int row) const {
    const QListWidgetItem* item = list_->item(row);
    return item ? item->text() : QString();
}
