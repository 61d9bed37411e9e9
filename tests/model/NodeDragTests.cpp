/*
 * Tests NodeDrag, which carries node indexes through drag and drop. mimeData stores a node's
 * decimal text under a type named after the application identifier, and decodeNode parses it back.
 * loadNodes takes a drop's items, answers whether to accept them, and later hands each decoded
 * node to a callback. The tests fix the payload format, the strict parser, the deferred delivery
 * on the main thread in item order, and the refusal of items this process did not make.
 */
#include "model/NodeDrag.h"

#include "platform/AppIdentity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>
#include <QThread>

#include <memory>
#include <vector>

using DiskCore::NodeIndex;

TEST(NodeDrag, TypeIsTheApplicationIdentifierWithNode) {
    EXPECT_EQ(NodeDrag::typeIdentifier(), Platform::bundleID() + ".node");
    EXPECT_EQ(NodeDrag::pasteboardType(), NodeDrag::typeIdentifier());
}

TEST(NodeDrag, PayloadIsPlainDecimalText) {
    // Negative values encode too, and the text is the same bytes mimeData stores.
    EXPECT_EQ(NodeDrag::loadHandler(0), "0");
    EXPECT_EQ(NodeDrag::loadHandler(12), "12");
    EXPECT_EQ(NodeDrag::loadHandler(2147483647), "2147483647");
    EXPECT_EQ(NodeDrag::loadHandler(-3), "-3");
    // The list row and the chart segment carry the same data for a node.
    EXPECT_EQ(NodeDrag::mimeData(42)->data(NodeDrag::typeIdentifier()), NodeDrag::loadHandler(42));
}

TEST(NodeDrag, DecodeAcceptsOnlyASignedThirtyTwoBitDecimal) {
    // Only an optional sign followed by digits within the signed 32-bit range passes, so leading
    // zeros and '+' are fine. Whitespace, empty text, a lone or doubled sign, hex, exponents, an
    // embedded NUL and a leading non-digit byte all fail. -2147483647 - 1 spells the minimum
    // without a literal that overflows int.
    const std::pair<QByteArray, std::optional<NodeIndex>> cases[] = {
        {"0", 0},
        {"12", 12},
        {"+12", 12},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"12 ", std::nullopt},
        {" 12", std::nullopt},
        {"12\n", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"0x1A", std::nullopt},
        {"1e3", std::nullopt},
        {QByteArray("1\0", 2), std::nullopt},
        {"\xff\x31", std::nullopt},
    };
    for (const auto& [payload, node] : cases)
        EXPECT_EQ(NodeDrag::decodeNode(payload), node) << payload.toHex().toStdString();
}

TEST(NodeDrag, DropDeliversEachNodeOnTheMainThreadAfterAnswering) {
    std::vector<std::unique_ptr<QMimeData>> rows;
    for (const NodeIndex node : {3, 0, 17})
        rows.push_back(NodeDrag::mimeData(node));
    std::vector<NodeIndex> received;
    const bool accepted =
        NodeDrag::loadNodes({rows[0].get(), rows[1].get(), rows[2].get()}, [&](NodeIndex node) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            received.push_back(node);
        });
    EXPECT_TRUE(accepted);
    // Nothing has arrived when loadNodes returns; the callbacks wait for the event loop.
    EXPECT_TRUE(received.empty()) << "nodes arrive only after the drop was answered";
    // Freeing the data before events run checks that delivery does not need the drop's data
    // afterwards.
    rows.clear(); // the drop's data may be gone once the drop has been answered
    QCoreApplication::processEvents();
    // Nodes arrive in the order of the items: 3, 0, 17.
    EXPECT_EQ(received, (std::vector<NodeIndex>{3, 0, 17}));
}

TEST(NodeDrag, DropsWithoutOwnNodeDataAreRefusedOrIgnored) {
    QMimeData files;
    files.setData("text/uri-list", "file:///tmp/x\r\n");
    QMimeData foreign; // the node type, but not made by this process
    foreign.setData(NodeDrag::typeIdentifier(), "5");
    QMimeData forged;
    forged.setData(NodeDrag::typeIdentifier(), "5");
    // An added process entry does not make the item count as made by this process.
    forged.setData(NodeDrag::typeIdentifier() + ".process", "0000");
    int calls = 0;
    const auto count = [&](NodeIndex) { ++calls; };
    EXPECT_FALSE(NodeDrag::loadNodes({}, count));
    // An empty list and a list of foreign items, including a null pointer, are all refused with
    // false.
    EXPECT_FALSE(NodeDrag::loadNodes({&files, &foreign, &forged, nullptr}, count));
    EXPECT_FALSE(NodeDrag::carriesNode(&foreign));

    // An own item whose data does not decode is accepted but collects nothing.
    const auto broken = NodeDrag::mimeData(1);
    broken->setData(NodeDrag::typeIdentifier(), "1 ");
    EXPECT_TRUE(NodeDrag::carriesNode(broken.get()));
    // One own item is enough to accept the drop, even though its payload "1 " fails to decode and
    // a file list sits beside it.
    EXPECT_TRUE(NodeDrag::loadNodes({broken.get(), &files}, count));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
