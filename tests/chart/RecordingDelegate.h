/*
 * Test double for the sunburst view's delegate. Each action callback appends one text entry to
 * calls, such as "clicked 5" or "hover none", so a test can compare the whole sequence in order.
 * The query callbacks answer from fields or constants: protection only for nodes in
 * protectedNodes, no safe mark, and asking or never-suggesting always allowed.
 */
#pragma once

#include "chart/SunburstViewDelegate.h"

#include <set>
#include <string>
#include <vector>

// A chart delegate that notes every action as text ("clicked 5", "goUp") and
// answers the questions from its fields.
class RecordingDelegate : public SunburstViewDelegate {
public:
    // Every recorded action in the order the view sent it.
    std::vector<std::string> calls;
    // Nodes for which protectionReason answers "protected"; it starts empty, so no node is
    // protected.
    std::set<DiskCore::NodeIndex> protectedNodes;

    void segmentClicked(const DiskCore::ChartSegment& s) override { note("clicked", s.node); }
    void segmentDoubleClicked(const DiskCore::ChartSegment& s) override { note("double", s.node); }
    void goUp() override { calls.emplace_back("goUp"); }
    void hoverChanged(std::optional<DiskCore::NodeIndex> node) override {
        calls.push_back(node ? "hover " + std::to_string(*node) : "hover none");
    }
    void openAsCenter(DiskCore::NodeIndex node) override { note("open", node); }
    void revealInFinder(DiskCore::NodeIndex node) override { note("reveal", node); }
    void askAI(DiskCore::NodeIndex node) override { note("ask", node); }
    void collect(DiskCore::NodeIndex node) override { note("collect", node); }
    void neverSuggest(DiskCore::NodeIndex node) override { note("never", node); }
    std::optional<QString> protectionReason(DiskCore::NodeIndex node) override {
        if (protectedNodes.contains(node))
            return QStringLiteral("protected");
        return std::nullopt;
    }
    std::optional<DiskCore::SafeMark> safeMark(DiskCore::NodeIndex) override {
        return std::nullopt;
    }
    bool canAskAI(DiskCore::NodeIndex) override { return true; }
    bool canNeverSuggest(DiskCore::NodeIndex) override { return true; }

private:
    void note(const char* what, DiskCore::NodeIndex node) {
        calls.push_back(std::string(what) + " " + std::to_string(node));
    }
};
