#pragma once

#include "core/NodeTypes.h"

#include <QObject>

#include <optional>

// The node under the pointer, shared by the chart and the contents list only,
// so that hovering redraws those two views and nothing else.
class HighlightState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<DiskCore::NodeIndex> hovered READ hovered NOTIFY hoveredChanged)

public:
    using QObject::QObject;

    std::optional<DiskCore::NodeIndex> hovered() const { return hovered_; }

    // Writes only when the node differs from the stored one.
    void setHovered(std::optional<DiskCore::NodeIndex> node);
    // A plain write: notifies also when the node is unchanged.
    void writeHovered(std::optional<DiskCore::NodeIndex> node);

signals:
    void hoveredChanged();

private:
    std::optional<DiskCore::NodeIndex> hovered_;
};
