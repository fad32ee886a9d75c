#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Com;

// The device simulator without a window: connects the chosen port entries of the loaded
// port list and lets them run as they would in the window (framing, auto-reply rules and
// scripts, receive files and script logs as configured), printing one line for each
// connect, disconnect and loss of a port. It never saves the data files.
class HeadlessSession : public QObject {
    Q_OBJECT
public:
    // Exit statuses of the program.
    static constexpr int kUsage = 2;
    static constexpr int kPortFailed = 3;

    struct Options {
        // Entries to connect, by id or port name; empty: every entry with auto-reply on.
        QStringList ports;
        // Run on when a port cannot be opened.
        bool keepGoing = false;
    };

    explicit HeadlessSession(Options options, QObject *parent = nullptr);
    ~HeadlessSession() override;

    // Picks the entries from the port list and connects them. 0 when the session runs;
    // kUsage when nothing is picked or a --port names no entry (or several by one name);
    // kPortFailed when a port cannot be opened without keepGoing (the others are closed
    // again).
    int start();
    // Disconnects every entry it connected, with a line each; their receive files are
    // written out and closed.
    void stop();

private:
    struct Entry {
        std::shared_ptr<Com> com;
        bool connected = false;
    };

    bool select(QString *error);
    bool connectEntry(Entry &entry);
    // Prints what changed since the last look: a port lost, or connected again.
    void look();
    static QString nameOf(const Com &com);

    Options m_options;
    QList<Entry> m_entries;
    bool m_stopped = false;
};
