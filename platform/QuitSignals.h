#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace Platform {

// Turns the signals that ask an application to end (SIGTERM from a logout or
// `kill`, SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal goes) into
// the Qt signal quitRequested() on the event loop of the thread that makes the
// object, so that the application quits the way its Quit command does instead
// of dying where it stands. The handler only writes the signal's number into a
// pipe, which the event loop reads. A signal that the process was started with
// ignored (nohup, a background job) stays ignored.
//
// One object at a time; it keeps handling the signals until it is destroyed,
// then the earlier handling comes back.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signals this object handles.
    const std::vector<int>& handled() const { return handled_; }

signals:
    // Once per signal received, on the event loop.
    void quitRequested(int signal);

private:
    void readPipe();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> handled_;
};

} // namespace Platform
