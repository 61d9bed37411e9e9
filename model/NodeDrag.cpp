#include "model/NodeDrag.h"

#include "platform/AppIdentity.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QRandomGenerator>

#include <charconv>

namespace NodeDrag {
namespace {

const QString& processTokenType() {
    static const QString type = typeIdentifier() + QStringLiteral(".process");
    return type;
}

// A random token per process: only drags made by this process carry it.
const QByteArray& processToken() {
    static const QByteArray token = [] {
        QByteArray bytes(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                              bytes.size() / sizeof(quint32));
        return bytes.toHex();
    }();
    return token;
}

} // namespace

const QString& typeIdentifier() {
    static const QString type = Platform::bundleID() + QStringLiteral(".node");
    return type;
}

const QString& pasteboardType() {
    return typeIdentifier();
}

QByteArray loadHandler(DiskCore::NodeIndex node) {
    return QByteArray::number(node);
}

std::unique_ptr<QMimeData> mimeData(DiskCore::NodeIndex node) {
    auto data = std::make_unique<QMimeData>();
    data->setData(typeIdentifier(), loadHandler(node));
    data->setData(processTokenType(), processToken());
    return data;
}

bool carriesNode(const QMimeData* item) {
    return item && item->hasFormat(typeIdentifier()) &&
           item->data(processTokenType()) == processToken();
}

bool loadNodes(const QList<const QMimeData*>& items,
               std::function<void(DiskCore::NodeIndex)> perform) {
    QList<const QMimeData*> kept;
    for (const QMimeData* item : items) {
        if (carriesNode(item))
            kept.append(item);
    }
    if (kept.isEmpty())
        return false;
    // The data is read now, while the drop event still owns it; the nodes reach
    // the callback after the drop has been answered.
    for (const QMimeData* item : kept) {
        const std::optional<DiskCore::NodeIndex> node = decodeNode(item->data(typeIdentifier()));
        if (!node)
            continue;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [perform, node = *node] { perform(node); },
            Qt::QueuedConnection);
    }
    return true;
}

std::optional<DiskCore::NodeIndex> decodeNode(const QByteArray& payload) {
    const char* first = payload.constData();
    const char* last = first + payload.size();
    // An optional sign, then digits only: from_chars itself takes a minus sign
    // but no plus, no spaces and no "0x".
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    if (first == last || (plus && *first == '-'))
        return std::nullopt;
    DiskCore::NodeIndex value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

} // namespace NodeDrag
