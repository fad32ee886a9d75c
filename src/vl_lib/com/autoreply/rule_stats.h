#pragma once

#include "vl_lib/com/autoreply/auto_reply_list.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// What each rule of a port entry's auto-reply list did since the port was connected: frames
// it answered, replies written, script failures, the time its script took per frame and the
// time from a frame's last byte to its reply written. Counting is a few additions per rule
// and frame; nothing is allocated once a rule's script-time window is full.
class RuleStats {
public:
    // The script times kept per rule for the median: the latest this many.
    static constexpr int kTimeWindow = 1024;

    struct Rule {
        // Frames the rule answered with a reply.
        std::uint64_t matched = 0;
        // Of those replies, the ones written to the port.
        std::uint64_t sent = 0;
        // Script runs that failed (no reply from them).
        std::uint64_t errors = 0;
        // Script time per frame, in ns: the latest kTimeWindow runs, and the largest of all.
        std::vector<std::int64_t> scriptNs;
        std::int64_t scriptMaxNs = 0;
        std::uint64_t scriptRuns = 0;
        // From the frame's last byte to its reply written, in ns.
        std::int64_t replyMinNs = 0;
        std::int64_t replyMaxNs = 0;
        std::int64_t replySumNs = 0;

        // The median script time in ns; 0 before any run.
        std::int64_t scriptMedianNs() const;
        std::int64_t replyAvgNs() const { return sent ? replySumNs / std::int64_t(sent) : 0; }
    };

    // Starts again from nothing (at connect).
    void reset()
    {
        m_rules.clear();
        m_badFrames = 0;
        m_unanswered = 0;
    }
    // The rules counted so far (a rule that did nothing yet may be missing at the end).
    const std::vector<Rule> &rules() const { return m_rules; }

    void didMatch(qsizetype rule) { at(rule).matched++; }
    void didFail(qsizetype rule) { at(rule).errors++; }
    void didRunScript(qsizetype rule, std::int64_t ns);
    // What the list did with one frame: its script runs, answers and failure.
    void count(const AutoReplyList::Answer &answer);
    void didSend(qsizetype rule, std::int64_t ns);
    // A frame whose check did not match reached the list; unanswered: no rule saw it (the
    // list answers only frames whose check matches).
    void didSeeBadFrame(bool unanswered)
    {
        ++m_badFrames;
        m_unanswered += unanswered ? 1 : 0;
    }
    std::uint64_t badFrames() const { return m_badFrames; }
    std::uint64_t unanswered() const { return m_unanswered; }

    // A few lines for the user: each rule of list (its number and match type) with its
    // figures, in the program's language.
    QString describe(const AutoReplyList &list) const;

    // The steady clock in ns (for frame and reply times).
    static std::int64_t now();

private:
    Rule &at(qsizetype rule);

    std::vector<Rule> m_rules;
    std::uint64_t m_badFrames = 0;
    std::uint64_t m_unanswered = 0;
};
