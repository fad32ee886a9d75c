#include "vl_lib/com/autoreply/rule_stats.h"

#include "vl_lib/com/autoreply/auto_reply.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RuleStats", text);
}

// Milliseconds with up to three decimals ("0.042", "12.5").
QString ms(std::int64_t ns)
{
    return QString::number(double(ns) / 1e6, 'g', 3);
}

} // namespace

std::int64_t RuleStats::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RuleStats::Rule &RuleStats::at(qsizetype rule)
{
    if (rule >= qsizetype(m_rules.size()))
        m_rules.resize(std::size_t(rule) + 1);
    return m_rules[std::size_t(rule)];
}

void RuleStats::didRunScript(qsizetype rule, std::int64_t ns)
{
    Rule &stats = at(rule);
    if (stats.scriptNs.size() < std::size_t(kTimeWindow))
        stats.scriptNs.push_back(ns);
    else
        stats.scriptNs[stats.scriptRuns % kTimeWindow] = ns;
    stats.scriptRuns++;
    stats.scriptMaxNs = std::max(stats.scriptMaxNs, ns);
}

void RuleStats::didSend(qsizetype rule, std::int64_t ns)
{
    Rule &stats = at(rule);
    stats.replyMinNs = stats.sent == 0 ? ns : std::min(stats.replyMinNs, ns);
    stats.replyMaxNs = std::max(stats.replyMaxNs, ns);
    stats.replySumNs += ns;
    stats.sent++;
}

std::int64_t RuleStats::Rule::scriptMedianNs() const
{
    if (scriptNs.empty())
        return 0;
    std::vector<std::int64_t> sorted = scriptNs;
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

QString RuleStats::describe(const AutoReplyList &list) const
{
    QStringList lines{tr("自动应答统计 (连接以来):")};
    const Rule none;
    for (qsizetype i = 0; i < list.autoReply.size(); ++i) {
        const Rule &rule = i < qsizetype(m_rules.size()) ? m_rules[std::size_t(i)] : none;
        QString line = tr("规则 %1 (%2): 匹配 %3, 回复 %4, 错误 %5")
                           .arg(i + 1)
                           .arg(list.autoReply[i]->smatchLabel())
                           .arg(rule.matched)
                           .arg(rule.sent)
                           .arg(rule.errors);
        if (rule.scriptRuns > 0)
            line += tr("\n    脚本耗时: 中位 %1 ms, 最长 %2 ms")
                        .arg(ms(rule.scriptMedianNs()), ms(rule.scriptMaxNs));
        if (rule.sent > 0)
            line += tr("\n    帧尾到回复写出: 最短 %1 ms, 平均 %2 ms, 最长 %3 ms")
                        .arg(ms(rule.replyMinNs), ms(rule.replyAvgNs()), ms(rule.replyMaxNs));
        lines.append(line);
    }
    if (m_badFrames > 0)
        lines.append(tr("校验不符的帧: %1, 未应答 %2").arg(m_badFrames).arg(m_unanswered));
    return lines.join(u'\n');
}

void RuleStats::count(const AutoReplyList::Answer &answer)
{
    for (const AutoReplyList::ScriptRun &run : answer.scriptRuns)
        didRunScript(run.rule, run.ns);
    for (const AutoReplyList::RuleReply &reply : answer.replies)
        didMatch(reply.rule);
    if (answer.failure)
        didFail(answer.failure->rule);
}
