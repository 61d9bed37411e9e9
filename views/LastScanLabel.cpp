/*
 * Shows how long ago the view model's scan ran and how much its tree holds, such as "Scanned 3
 * hours ago · 12.3 GB found". refresh reads the time from a replaceable clock, or from the current
 * time when none is set, turns the age into words with agePhrase, and runs again on every model
 * revision. agePhrase measures seconds for ages under a week and counts calendar months for longer
 * ones.
 */
#include "views/LastScanLabel.h"

#include "kit/Controls.h"
#include "kit/SymbolLabel.h"
#include "model/Formatting.h"
#include "model/MainViewModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Each unit's phrase written out in the singular and the plural: without a
// translation loaded, "%n minute(s) ago" would print its "(s)".
struct Unit {
    const char* one;
    const char* many;
};

// QT_TRANSLATE_NOOP only marks these for extraction; phrase translates them when called, so the
// translator loaded at that moment applies.
constexpr Unit minutes{QT_TRANSLATE_NOOP("LastScanLabel", "1 minute ago"),
                       QT_TRANSLATE_NOOP("LastScanLabel", "%1 minutes ago")};
constexpr Unit hours{QT_TRANSLATE_NOOP("LastScanLabel", "1 hour ago"),
                     QT_TRANSLATE_NOOP("LastScanLabel", "%1 hours ago")};
constexpr Unit days{QT_TRANSLATE_NOOP("LastScanLabel", "1 day ago"),
                    QT_TRANSLATE_NOOP("LastScanLabel", "%1 days ago")};
constexpr Unit weeks{QT_TRANSLATE_NOOP("LastScanLabel", "1 week ago"),
                     QT_TRANSLATE_NOOP("LastScanLabel", "%1 weeks ago")};
constexpr Unit months{QT_TRANSLATE_NOOP("LastScanLabel", "1 month ago"),
                      QT_TRANSLATE_NOOP("LastScanLabel", "%1 months ago")};
constexpr Unit years{QT_TRANSLATE_NOOP("LastScanLabel", "1 year ago"),
                     QT_TRANSLATE_NOOP("LastScanLabel", "%1 years ago")};

// A count of 1 picks the singular wording with no number; any other count fills %1, so 5 gives "5
// minutes ago".
QString phrase(const Unit& unit, qint64 count) {
    if (count == 1)
        return QCoreApplication::translate("LastScanLabel", unit.one);
    return QCoreApplication::translate("LastScanLabel", unit.many).arg(count);
}

// Whole calendar months from one date to a later one.
qint64 monthsBetween(const QDate& from, const QDate& to) {
    // For example, from 31 January to 15 March: 0 * 12 + (3 - 1) = 2, and since 15 < 31 the
    // unfinished month is dropped, giving 1.
    qint64 count = qint64(to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() < from.day())
        --count;
    return count;
}

// A single static shared by every label; it stays empty unless setClock is called, and refresh
// then falls back to the current time.
LastScanLabel::Clock& testClock() {
    static LastScanLabel::Clock now;
    return now;
}

} // namespace

// Affects every label, but each one shows the new time only at its next refresh.
void LastScanLabel::setClock(Clock clock) {
    testClock() = std::move(clock);
}

LastScanLabel::LastScanLabel(std::shared_ptr<MainViewModel> vm, QWidget* parent)
    : QWidget(parent), vm_(std::move(vm)),
      label_(plainLabel(QString(), TextStyle::callout, UiColor::accent)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(
        new SymbolLabel(Symbol::clockArrowCirclepath, UiColor::accent, TextStyle::callout));
    row->addWidget(label_);
    row->addStretch();
    // Moves to the Trash shrink the tree; each ends with a new revision.
    connect(vm_.get(), &MainViewModel::revisionChanged, this, &LastScanLabel::refresh);
    // Filled once here so the label is not blank before the first revision arrives.
    refresh();
}

QString LastScanLabel::text() const {
    return label_->text();
}

void LastScanLabel::refresh() {
    // An empty std::function tests false, which selects the system clock.
    const QDateTime now = testClock() ? testClock()() : QDateTime::currentDateTime();
    const QString age = agePhrase(vm_->scannedAt(), now);
    label_->setText(
        tr("Scanned %1 · %2 found").arg(age, formattedByteCount(vm_->tree().totalSize())));
}

QString LastScanLabel::agePhrase(const QDateTime& scannedAt, const QDateTime& now) {
    // A scan time later than now gives a negative count and reads as "just now".
    const qint64 seconds = scannedAt.secsTo(now);
    if (seconds < 60)
        return tr("just now");
    if (seconds < 3600)
        return phrase(minutes, seconds / 60);
    if (seconds < 86400)
        return phrase(hours, seconds / 3600);
    // From seven days on the wording uses weeks until a whole calendar month has passed; for
    // example, 20 days within the same month gives 20 / 7 = 2, "2 weeks ago".
    const qint64 dayCount = seconds / 86400;
    if (dayCount < 7)
        return phrase(days, dayCount);
    const qint64 monthCount = monthsBetween(scannedAt.date(), now.date());
    if (monthCount < 1)
        return phrase(weeks, dayCount / 7);
    if (monthCount < 12)
        return phrase(months, monthCount);
    // Years are whole months divided by 12, so 30 months reads "2 years ago".
    return phrase(years, monthCount / 12);
}
