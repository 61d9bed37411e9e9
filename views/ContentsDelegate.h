#pragma once

#include "core/NodeTypes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include <memory>

class MainViewModel;

// Paints one row of the contents list: the chart's colour swatch, the kind
// symbol, the name over a bar of its share of the focus, size and share, the
// AI mark badge and the collect toggle. The toggle and the badge are regions
// of the row, not widgets (a folder may hold a million children).
class ContentsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ContentsDelegate(MainViewModel& vm, QObject* parent = nullptr);
    ~ContentsDelegate() override;

    // Where the collect toggle and the mark badge of a row lie.
    static QRect toggleRect(const QRect& row);
    static QRect badgeRect(const QRect& row);
    static int rowHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    struct Fonts {
        QFont application;
        QFont body;
        QFont caption;
        QFontMetricsF bodyMetrics;
        QFontMetricsF captionMetrics;
    };
    const Fonts& fonts() const;

    MainViewModel& vm_;
    mutable std::unique_ptr<Fonts> fonts_;
};
