#pragma once

#include <QObject>
#include <QStringList>

// The never-suggest list: folders that the AI review must never mark, with
// everything inside them. One list for the whole application, kept in the
// user's defaults under "neverSuggestPaths". Used on the main thread only.
class NeverSuggestStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList paths READ paths NOTIFY pathsChanged)

public:
    static inline const QString defaultsKey = QStringLiteral("neverSuggestPaths");

    // The one store of the process, loaded from the defaults on first use.
    static NeverSuggestStore& shared();

    // A store loaded from the defaults as they are now (the list as stored,
    // unsorted; empty when missing or malformed).
    explicit NeverSuggestStore(QObject* parent = nullptr);

    const QStringList& paths() const { return paths_; }

    // Adds a folder unless the list already covers it: drops the entries inside
    // it, sorts the list as the file manager sorts names, and saves it.
    void add(const QString& path);
    // Removes the entries equal to the path (not those inside it); always saves.
    void remove(const QString& path);
    // Replaces the list, notifies (observers first) and writes the defaults.
    void save(const QStringList& paths);

signals:
    void pathsChanged(const QStringList& paths);

private:
    QStringList paths_;
};
