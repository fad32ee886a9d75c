/*
 * Runs typed or loaded frames through a shared AutoReplyList on an AutoReplyRunJob and shows one
 * table row per frame, plus a detail view for the selected row. run parses the editor text with
 * FrameLines and keeps it through BenchFrames. It then starts a job whose frameDone results go to
 * addResult and whose finished signal leads to runEnded. m_job, m_results, m_lines and m_runFormat
 * hold the state of one run. stop detaches the job so that its late signals never reach the
 * dialog.
 */
#include "ui/dialogs/dlg_script_bench.h"

#include "ui/dialogs/file_picker.h"
#include "vl_lib/com/autoreply/run_result_text.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_run_job.h"
#include "vl_lib/com/autoreply/bench_frames.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_styles.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

constexpr int kGap = 8;
constexpr int kButtonHeight = 30;
enum Column { FrameColumn, RepliesColumn, LogsColumn, ErrorsColumn, ColumnCount };

QString frameOf(const QByteArray &frame, FrameLines::Format format)
{
    return format == FrameLines::Format::Hex ? RunResultText::hex(frame)
                                             : RunResultText::escaped(frame);
}

// "第 3 行 第 5 列" as far as the error names it.
QString placeOf(const ScriptError &error)
{
    QString place;
    if (error.line > 0)
        place = DlgScriptBench::tr("第 %1 行").arg(error.line);
    if (error.column > 0)
        place += DlgScriptBench::tr(" 第 %1 列").arg(error.column);
    return place;
}

QString firstLine(const QString &text)
{
    // Section 0 of a newline split is the text before the first newline, or the whole text if
    // there is none, which keeps each cell one line tall.
    return text.section(u'\n', 0, 0);
}

QPlainTextEdit *monoEdit(bool readOnly)
{
    auto *edit = new QPlainTextEdit();
    edit->setReadOnly(readOnly);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(10);
    edit->setFont(font);
    return edit;
}

} // namespace

DlgScriptBench::DlgScriptBench(std::shared_ptr<AutoReplyList> rules, QString listName,
                               QWidget *parent)
    : DlgMine(parent), m_rules(std::move(rules)), m_listName(std::move(listName))
{
    setObjectName(QStringLiteral("dlgScriptBench"));
    setMinimumSize(600, 300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    column->addWidget(toolRow());

    m_script = new QLabel();
    m_script->setTextFormat(Qt::PlainText);
    MStyles::textStyleSecondary().applyTo(m_script);
    column->addWidget(m_script);

    m_frames = monoEdit(false);
    m_frames->setPlaceholderText(tr("每行一帧, 如: 01 03 00 00 00 0A C5 CD"));
    m_table = new QTableWidget(0, ColumnCount);
    m_table->setHorizontalHeaderLabels({tr("帧"), tr("回复"), tr("日志"), tr("错误")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setWordWrap(false);
    m_table->setColumnWidth(FrameColumn, 190);
    m_table->setColumnWidth(RepliesColumn, 170);
    m_table->setColumnWidth(LogsColumn, 100);
    // Selection changes, including the one addResult makes for the first row, drive the detail
    // view.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { showDetails(); });
    m_detail = monoEdit(true);

    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(m_table);
    right->addWidget(m_detail);
    right->setSizes({150, 190});
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_frames);
    split->addWidget(right);
    split->setSizes({230, 650});
    column->addWidget(split, 1);

    m_status = new QLabel();
    m_status->setTextFormat(Qt::PlainText);
    MStyles::textStyleSecondary().applyTo(m_status);
    column->addWidget(m_status);

    // Frames kept earlier under this list name come back with their format. With none kept, the
    // editor stays empty and the hex choice set in toolRow stays checked.
    if (const std::optional<BenchFrames::Text> kept = BenchFrames::kept(m_listName)) {
        m_frames->setPlainText(kept->text);
        setFormat(kept->format);
    }
    showScriptInfo();
}

DlgScriptBench::~DlgScriptBench()
{
    // The frames are saved first, while the editor and the radio buttons still exist.
    ErrorCapture::run([this] { keepFrames(); });
    // A run under way is cancelled; it ends after its current frame without holding the window.
    stop();
}

QWidget *DlgScriptBench::toolRow()
{
    auto *row = new QWidget();
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kGap);
    m_hex = new QRadioButton(tr("十六进制"));
    m_text = new QRadioButton(tr("文本"));
    m_hex->setChecked(true);
    auto *group = new QButtonGroup(row);
    group->addButton(m_hex);
    group->addButton(m_text);
    line->addWidget(new QLabel(tr("帧格式:")));
    line->addWidget(m_hex);
    line->addWidget(m_text);
    line->addStretch(1);

    m_load = ItemButton::elevation(tr("载入文件"));
    m_reload = ItemButton::elevation(tr("重新载入脚本"));
    m_run = ItemButton::elevation(tr("运行"));
    for (ItemButton *button : {m_load, m_reload, m_run}) {
        button->setFixedHeight(kButtonHeight);
        button->setMinimumWidth(96);
        line->addWidget(button);
    }
    connect(m_load, &ItemButton::clicked, this, ErrorCapture::guarded([this] { pickFile(); }));
    connect(m_reload, &ItemButton::clicked, this, ErrorCapture::guarded([this] { reload(); }));
    // One button both starts and stops: run sets its text to the stop label, and runEnded sets it
    // back.
    connect(m_run, &ItemButton::clicked, this, ErrorCapture::guarded([this] {
                if (isRunning())
                    stop();
                else
                    run();
            }));
    return row;
}

FrameLines::Format DlgScriptBench::format() const
{
    return m_text->isChecked() ? FrameLines::Format::Text : FrameLines::Format::Hex;
}

void DlgScriptBench::setFormat(FrameLines::Format format)
{
    (format == FrameLines::Format::Text ? m_text : m_hex)->setChecked(true);
}

bool DlgScriptBench::isRunning() const
{
    // m_job is a QPointer, so it reads null once the job has been deleted. A cancelled job that is
    // still finishing its current frame does not count as running.
    return m_job && m_job->isRunning() && !m_job->isCancelled();
}

bool DlgScriptBench::run()
{
    // Any previous run is detached first, so its late frameDone signals cannot mix into the table
    // being cleared.
    stop();
    m_table->setRowCount(0);
    m_results.clear();
    m_detail->clear();
    // The format is captured once and used for every row and detail of this run, even if the radio
    // buttons change during it.
    m_runFormat = format();
    const FrameLines::Parsed parsed = FrameLines::parse(m_frames->toPlainText(), m_runFormat);
    if (!parsed.ok()) {
        // A parse failure leaves the table empty and starts no job. For example, a bad third line
        // reports parsed.errorLine with the parser's message, in the error colour.
        setStatus(tr("第 %1 行: %2").arg(parsed.errorLine).arg(parsed.error), true);
        return false;
    }
    if (parsed.frames.isEmpty()) {
        setStatus(tr("没有帧: 每行输入一帧"), true);
        return false;
    }
    ErrorCapture::run([this] { keepFrames(); });
    // m_lines has one entry per frame. Its size is the frame total used by the progress and
    // completion counts, and each entry is passed to details as that frame's line.
    m_lines = parsed.lines;
    // Each run builds a new AutoReplyRunner from the current rules, so no state carries over
    // between runs.
    auto *job = new AutoReplyRunJob(std::make_unique<AutoReplyRunner>(*m_rules), parsed.frames,
                                    this);
    connect(job, &AutoReplyRunJob::frameDone, this,
            [this](int index, const AutoReplyRunner::Result &result) { addResult(index, result); });
    connect(job, &AutoReplyRunJob::finished, this, [this, job] {
        // The job deletes itself later in every case. The comparison keeps a job that is no longer
        // m_job from ending the current run.
        job->deleteLater();
        if (m_job == job)
            runEnded();
    });
    m_job = job;
    m_run->setText(tr("停止"));
    setStatus(tr("运行中: 0/%1 帧").arg(parsed.frames.size()));
    // The job is started only after its signals are connected and m_job is set.
    job->start();
    return true;
}

void DlgScriptBench::stop()
{
    if (!m_job)
        return;
    // The job ends by itself after its current frame and then goes, also when the dialog goes
    // first (it is no longer the dialog's child); its late results are no longer shown.
    AutoReplyRunJob *job = m_job;
    m_job = nullptr;
    job->disconnect(this);
    job->setParent(nullptr);
    connect(job, &AutoReplyRunJob::finished, job, &QObject::deleteLater);
    job->cancel();
    // runEnded is called here directly, because the job's own finished handler has just been
    // disconnected. It counts the rows so far against m_lines and reports the run as stopped.
    runEnded();
}

void DlgScriptBench::reload()
{
    showScriptInfo();
    // The label is refreshed before run, so its file sizes and modification times describe the
    // scripts of the run that follows.
    run();
}

void DlgScriptBench::runEnded()
{
    m_run->setText(tr("运行"));
    qsizetype failed = 0;
    for (const AutoReplyRunner::Result &result : m_results)
        failed += result.ok() ? 0 : 1;
    // With 3 of 5 frames done after a stop, complete is false, and the stopped note adds the total
    // of 5. The status shows in the error colour only when some frame failed.
    const bool complete = m_results.size() == m_lines.size();
    QString text = tr("%1 帧, %2 帧出错").arg(m_results.size()).arg(failed);
    if (!complete)
        text += tr(" (已停止, 共 %1 帧)").arg(m_lines.size());
    setStatus(text, failed > 0);
    emit runFinished();
}

void DlgScriptBench::addResult(int index, const AutoReplyRunner::Result &result)
{
    // Only the next expected index is accepted: with 2 results held, only index 2 is appended. A
    // repeated or out-of-order index is dropped, so table row i always holds frame i.
    if (index != m_results.size())
        return;
    m_results.append(result);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QStringList cells = rowCells(result, m_runFormat);
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(cells.value(c));
        item->setToolTip(cells.value(c));
        if (!result.ok())
            item->setForeground(MColor::error());
        m_table->setItem(row, c, item);
    }
    // Row headers are 1-based frame numbers, the same number showDetails passes to details.
    m_table->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row + 1)));
    // Selecting the first row as soon as it exists fills the detail view without a click.
    if (row == 0)
        m_table->selectRow(0);
    setStatus(tr("运行中: %1/%2 帧").arg(m_results.size()).arg(m_lines.size()));
}

void DlgScriptBench::showDetails()
{
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    if (row < 0 || row >= m_results.size())
        return;
    m_detail->setPlainText(details(m_results[row], row + 1, m_lines.value(row), m_runFormat));
}

QStringList DlgScriptBench::rowCells(const AutoReplyRunner::Result &result,
                                     FrameLines::Format format)
{
    // Replies are always shown as hex in the cells. The format applies only to the frame column.
    QStringList replies;
    for (const QByteArray &reply : result.replies)
        replies.append(RunResultText::hex(reply));
    QStringList logs;
    for (const QString &log : result.logs)
        logs.append(firstLine(log));
    QStringList errors;
    for (const ScriptError &error : result.errors) {
        const QString place = placeOf(error);
        errors.append(place.isEmpty() ? firstLine(error.message)
                                      : place + QStringLiteral(": ") + firstLine(error.message));
    }
    // Parts are joined with " | ". An empty reply list shows a no-reply marker, while empty logs
    // or errors leave their cell blank.
    return {frameOf(result.frame, format),
            replies.isEmpty() ? tr("(无回复)") : replies.join(QStringLiteral(" | ")),
            logs.join(QStringLiteral(" | ")), errors.join(QStringLiteral(" | "))};
}

QString DlgScriptBench::details(const AutoReplyRunner::Result &result, int number, int line,
                                FrameLines::Format format)
{
    // The same text --replay prints, with each reply as text too and the state indented.
    return RunResultText::lines(result, number, line, format,
                                RunResultText::Style{.withText = true, .indentedState = true})
        .join(u'\n');
}

void DlgScriptBench::pickFile()
{
    // The dialog may close before the picker answers, so the callback checks the QPointer before
    // loading.
    QPointer<DlgScriptBench> self(this);
    FilePicker::openFile(this, [self](const QString &path) {
        if (self)
            ErrorCapture::run([&] { self->loadFile(path); });
    });
}

bool DlgScriptBench::loadFile(const QString &path)
{
    QByteArray bytes;
    QString reason;
    // Only an Ok read goes on. A missing or unreadable file is reported in the status line, and
    // the editor keeps its text.
    switch (OutsideFile::readAll(path, &bytes, &reason)) {
    case OutsideFile::Read::Ok:
        break;
    case OutsideFile::Read::Missing:
        setStatus(tr("找不到文件 %1").arg(path), true);
        return false;
    case OutsideFile::Read::Failed:
        setStatus(tr("读不了文件 %1: %2").arg(path, reason), true);
        return false;
    }
    int recvLines = 0;
    // BenchFrames chooses the format and counts the received-data lines. A positive count gives
    // the receive-file message, and zero gives the frames-file message.
    const BenchFrames::Text frames = BenchFrames::fromFile(QString::fromUtf8(bytes), &recvLines);
    m_frames->setPlainText(frames.text);
    setFormat(frames.format);
    const QString name = QFileInfo(path).fileName();
    setStatus(recvLines > 0 ? tr("已载入接收文件 %1 的 %2 行接收数据").arg(name).arg(recvLines)
                            : tr("已载入帧文件 %1").arg(name));
    return true;
}

void DlgScriptBench::showScriptInfo()
{
    QStringList scripts;
    for (const std::shared_ptr<AutoReply> &rule : m_rules->autoReply) {
        // Only script-match rules with a non-empty script path are listed, but every rule counts
        // in the rule total.
        if (rule->matchType() != AutoReply::MatchType::Script || !rule->sendScriptFile() ||
            rule->sendScriptFile()->isEmpty())
            continue;
        const QString path = *rule->sendScriptFile();
        const QFileInfo info(path);
        // A path that is not an existing regular file gets a not-found note instead of its size
        // and time.
        scripts.append(info.isFile()
                           ? tr("%1 (%2, 修改于 %3)")
                                 .arg(path, OutsideFile::sizeText(info.size()),
                                      info.lastModified().toString(QStringLiteral("HH:mm:ss")))
                           : tr("%1 (找不到)").arg(path));
    }
    m_script->setText(scripts.isEmpty()
                          ? tr("%1 条规则, 没有脚本规则").arg(m_rules->autoReply.size())
                          : tr("%1 条规则, 脚本: %2")
                                .arg(m_rules->autoReply.size())
                                .arg(scripts.join(QStringLiteral("; "))));
}

void DlgScriptBench::setStatus(const QString &text, bool problem)
{
    m_status->setText(text);
    // The colour is set again on each call, so a normal message after an error no longer shows in
    // the error colour.
    MStyles::textStyleSecondary(problem ? MColor::error() : MColor::fontMain()).applyTo(m_status);
}

void DlgScriptBench::keepFrames()
{
    BenchFrames::keep(m_listName, {m_frames->toPlainText(), format()});
}
