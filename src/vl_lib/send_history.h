#pragma once

#include <QString>
#include <QStringList>

// The texts sent from a send box, oldest first, at most kMax, and the entry the Up and
// Down keys are showing.
//
// - add(text): while not browsing (index outside the list) the text is appended, even
//   when an equal entry is already there, and the index stays as it is. While browsing,
//   a text equal to the browsed entry moves that entry to the newest place; another text
//   is appended; either way browsing ends (index -1). Beyond kMax the oldest goes.
// - previous(): one entry older, stopping at the oldest (from rest: the oldest).
// - next(): one entry newer, stopping at the newest (from rest: the oldest).
// Both return the entry now shown, or an empty text when there is none.
class SendHistory {
public:
    static constexpr int kMax = 10;

    void add(const QString &text);
    QString previous();
    QString next();

    const QStringList &entries() const { return m_entries; }
    // The entry shown by the arrow keys; -1 when not browsing.
    int index() const { return m_index; }

private:
    QStringList m_entries;
    int m_index = -1;
};
