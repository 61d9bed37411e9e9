#pragma once

#include "core/NodeTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

// How a node travels as drag data from the contents list and the chart to the
// collector bar: its index as decimal text under a private type formed from the
// application's identifier. Each drag also carries this process's private
// token, and drops without it are refused, so the data never leaves or enters
// the application.
namespace NodeDrag {

// bundleID + ".node" ("app.node" without an identifier). Computed once.
const QString& typeIdentifier();
// The same identifier as the chart's drag format.
const QString& pasteboardType();

// The payload of one dragged node: the index as decimal text in UTF-8.
QByteArray loadHandler(DiskCore::NodeIndex node);

// The drag data of one dragged row or segment (the caller or QDrag owns it).
std::unique_ptr<QMimeData> mimeData(DiskCore::NodeIndex node);

// Whether a dragged item carries the node type and comes from this process.
bool carriesNode(const QMimeData* item);

// The drop side: keeps the items that carry a node, answers at once whether
// any did, and calls perform with each decoded node later, on the main thread.
bool loadNodes(const QList<const QMimeData*>& items,
               std::function<void(DiskCore::NodeIndex)> perform);

// The whole payload as an optional sign and decimal digits within the signed
// 32-bit range; anything else (spaces, line ends, invalid UTF-8) is none.
std::optional<DiskCore::NodeIndex> decodeNode(const QByteArray& payload);

} // namespace NodeDrag
