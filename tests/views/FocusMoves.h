#pragma once

#include "tests/views/WidgetNames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

// Listens to the keyboard focus of one window as a screen reader does: every
// move (each one Qt announces to assistive tools as well), with the state of
// the control that took the focus at that moment. A control that is hidden,
// disabled, without a size or outside its window when it takes the focus is
// read out all the same, and so is a focus that goes to no control.
class FocusMoves {
public:
    explicit FocusMoves(const QWidget* window) : window_(window) {
        connection_ = QObject::connect(qApp, &QApplication::focusChanged,
                                       [this](QWidget* old, QWidget* now) { moved(old, now); });
    }
    ~FocusMoves() { QObject::disconnect(connection_); }
    FocusMoves(const FocusMoves&) = delete;
    FocusMoves& operator=(const FocusMoves&) = delete;

    void reset() { landings_.clear(); }
    int moves() const { return int(landings_.size()); }

    // The focus moved `count` times (from `count` to `most`), each time to a
    // control in sight.
    ::testing::AssertionResult movedInSight(int count, int most = 0) const {
        most = std::max(count, most);
        bool fine = moves() >= count && moves() <= most;
        for (const Landing& landing : landings_)
            fine = fine && landing.inSight;
        if (fine)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        failure << "the focus moved " << moves() << " times, not " << count;
        if (most > count)
            failure << " to " << most;
        failure << ":";
        for (const Landing& landing : landings_)
            failure << "\n  to " << landing.name << (landing.inSight ? "" : " (out of sight)");
        return failure;
    }

private:
    struct Landing {
        std::string name;
        bool inSight = false;
    };

    static bool inSight(const QWidget* control) {
        if (!control || !control->isVisible() || !control->isEnabled() || control->size().isEmpty())
            return false;
        const QRect place(control->mapTo(control->window(), QPoint(0, 0)), control->size());
        return control->window()->rect().contains(place);
    }

    // A move within the window, into it, or out of it to no control.
    void moved(const QWidget* old, const QWidget* now) {
        if (now ? now->window() != window_ : !old || old->window() != window_)
            return;
        landings_.push_back({describeWidget(now), inSight(now)});
    }

    const QWidget* window_;
    QMetaObject::Connection connection_;
    std::vector<Landing> landings_;
};
