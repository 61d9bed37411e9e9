#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class MainViewModel;
class QLabel;

// When a remembered scan was made and how much it found:
// "Scanned 5 minutes ago · 12.3 GB found", in the accent colour. The age is
// worked out whenever the label is built or its scan result changes.
class LastScanLabel : public QWidget {
    Q_OBJECT

public:
    explicit LastScanLabel(std::shared_ptr<MainViewModel> vm, QWidget* parent = nullptr);

    QString text() const;

    // The age of a scan as the label words it: "just now" under a minute, else
    // the largest whole unit, "1 minute ago", "5 minutes ago", "1 day ago", …
    static QString agePhrase(const QDateTime& scannedAt, const QDateTime& now);

    // Works the age out anew, as the list that shows the label is refreshed.
    void refresh();

    // Where the labels read the time; only tests change it (none: the clock).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

private:
    std::shared_ptr<MainViewModel> vm_;
    QLabel* label_;
};
