#pragma once

#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/autoreply/frame_lines.h"
#include "vl_lib/ui/dlg_mine.h"

#include <QList>
#include <QPointer>

#include <memory>

class AutoReplyList;
class AutoReplyRunJob;
class ItemButton;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

// The script workbench: frames typed one per line (hex or text) or loaded from a receive
// file or a frames file are run through auto-reply rules (a rule, or a whole list) as a port
// would answer them, with a fresh state for each run, on a thread of its own. Each frame gets
// a row: the frame, its replies, the script logs and any error; the selected row's details
// (replies as hex and text, the state after the frame as indented JSON, the error with its
// place and stack) show below. The frames are kept per list and come back at the next
// opening.
class DlgScriptBench : public DlgMine {
    Q_OBJECT
public:
    // rules: what to run (copied at each run); listName: under which the frames are kept.
    DlgScriptBench(std::shared_ptr<AutoReplyList> rules, QString listName,
                   QWidget *parent = nullptr);
    ~DlgScriptBench() override;

    // The size it asks for: it fits the smallest window with the dialog's title and button.
    static constexpr int kWidth = 880;
    static constexpr int kHeight = 380;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

    // Parses the frames and starts a run with a fresh state; a run in progress is stopped
    // first. False (with the reason in the status line) when the frames cannot be read.
    bool run();
    // Stops a run in progress; the rows so far stay.
    void stop();
    // Reads the script files again and runs the frames.
    void reload();
    // Asks for a receive file or a frames file and puts its frames into the editor.
    void pickFile();
    // Puts the frames of a file's text into the editor; false with the reason in the status
    // line when the file cannot be read.
    bool loadFile(const QString &path);
    bool isRunning() const;

    FrameLines::Format format() const;
    void setFormat(FrameLines::Format format);

    // The text of one result row's cells: frame, replies, logs, errors.
    static QStringList rowCells(const AutoReplyRunner::Result &result, FrameLines::Format format);
    // Everything about one frame's result, for the detail view.
    static QString details(const AutoReplyRunner::Result &result, int number, int line,
                           FrameLines::Format format);

    QPlainTextEdit *framesEdit() const { return m_frames; }
    QTableWidget *table() const { return m_table; }
    QPlainTextEdit *detailView() const { return m_detail; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *scriptLabel() const { return m_script; }
    ItemButton *runButton() const { return m_run; }
    ItemButton *reloadButton() const { return m_reload; }
    ItemButton *loadButton() const { return m_load; }
    QRadioButton *hexChoice() const { return m_hex; }
    QRadioButton *textChoice() const { return m_text; }
    // The results of the current (or last) run so far, in frame order.
    const QList<AutoReplyRunner::Result> &results() const { return m_results; }

signals:
    // A run has ended (all frames done or stopped).
    void runFinished();

private:
    QWidget *toolRow();
    void addResult(int index, const AutoReplyRunner::Result &result);
    void showDetails();
    void runEnded();
    void showScriptInfo();
    void setStatus(const QString &text, bool problem = false);
    void keepFrames();

    std::shared_ptr<AutoReplyList> m_rules;
    QString m_listName;
    QPointer<AutoReplyRunJob> m_job;
    QList<AutoReplyRunner::Result> m_results;
    QList<int> m_lines;
    FrameLines::Format m_runFormat = FrameLines::Format::Hex;
    QPlainTextEdit *m_frames = nullptr;
    QTableWidget *m_table = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_script = nullptr;
    ItemButton *m_run = nullptr;
    ItemButton *m_reload = nullptr;
    ItemButton *m_load = nullptr;
    QRadioButton *m_hex = nullptr;
    QRadioButton *m_text = nullptr;
};
