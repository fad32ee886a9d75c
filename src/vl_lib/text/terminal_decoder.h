#pragma once

#include "vl_lib/text/charset_decoder.h"
#include "vl_lib/text/display_piece.h"
#include "vl_lib/text/escape_parser.h"
#include "vl_lib/text/text_encoding.h"
#include "vl_lib/text/text_style.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// A port's received bytes, frame after frame, as a terminal shows them: decoded in the
// entry's encoding (CharsetDecoder), ANSI colours and attributes as style spans, other
// escape sequences consumed, control characters as symbols or as nothing, tabs to the next
// multiple of 8 columns; and the text for the receive file beside it. Keeps its state from
// frame to frame (a character or an escape sequence split between frames, the colours, the
// column), so one decoder serves one port, owned by one thread at a time.
//
// Line editing as devices do it, on the last line only: a backspace (when control characters
// are not shown) and "CSI n D" move the cursor left, and what is written there replaces the
// rest of the line; "CSI K" erases to the end of the line, "CSI 2 K" the whole line; a lone CR
// followed by an erase in line (a progress line) starts the line over. Other lone CRs end the
// line, as they do for devices that end lines with CR alone; with ANSI on, a CR is held until
// the next character tells which it is. Cursor moves to other lines, screen erases and
// strings (OSC titles) are consumed and do nothing.
class TerminalDecoder {
public:
    struct Options {
        TextEncoding::Kind encoding = TextEncoding::Bytes;
        // Render SGR sequences and consume the other escape sequences.
        bool ansi = false;
        // Leave escape sequences out of the receive file's text.
        bool ansiStrip = false;
        // Control characters (C0 but line ends and tab, DEL, C1) as symbols: ␂, ␡, <85>.
        bool ctrlVisible = false;

        bool operator==(const Options &) const = default;
    };

    static constexpr int kTabWidth = 8;

    TerminalDecoder();
    explicit TerminalDecoder(const Options &options);

    const Options &options() const { return m_options; }
    // Takes new options for the frames after; what the old ones held back (the start of a
    // character, a CR) comes out first, in the piece returned.
    DisplayPiece setOptions(const Options &options);

    DisplayPiece decode(QByteArrayView frame);
    // What is held back, as it stands: the start of a character as invalid bytes, a CR as a
    // line end. An unfinished escape sequence is dropped.
    DisplayPiece flush();

    // The style the next text takes.
    const TextStyle &style() const { return m_style; }
    // The display column of the cursor on the current line.
    qsizetype column() const { return m_crPending ? 0 : m_lineLen - m_back; }

private:
    DisplayPiece interpret(const QString &text, bool final);
    qsizetype takeSpecial(QStringView text, qsizetype at);
    void takeSequenceChar(char16_t c, qsizetype &at);
    void takeRun(QStringView run);
    void takeControl(char16_t c);
    void takeTab();
    void takeStyled(QStringView text, const TextStyle &style);
    void breakLine(QStringView lineBreak);
    void resolveCr();
    void sequenceDone();
    void csi(char16_t final, QStringView params);
    void eraseInLine(int mode);
    void moveRight(qsizetype n);
    void toColumn(qsizetype column);
    void spaces(qsizetype n);
    void eraseBack(qsizetype n);
    void chopPiece(qsizetype n);
    void closeRun();
    void addSpan(qsizetype start, qsizetype end, const TextStyle &style);
    void cut(qsizetype from, qsizetype to);
    void cutsOfFileParser(QStringView text);
    QString fileText(const QString &decoded);

    Options m_options;
    CharsetDecoder m_charset;
    // The sequences of the view (ANSI on) and, with ANSI off, those left out of the file.
    EscapeParser m_parser;
    EscapeParser m_fileParser;
    TextStyle m_style;
    // Characters of the current line shown so far, and where the cursor stands in it
    // (characters back from its end).
    qsizetype m_lineLen = 0;
    qsizetype m_back = 0;
    // A CR whose meaning the next character decides.
    bool m_crPending = false;

    // The piece being made: its current line starts at m_lineStart, the text from
    // m_runStart on has the style m_style.
    DisplayPiece m_piece;
    qsizetype m_lineStart = 0;
    qsizetype m_runStart = 0;
    // Where the sequence under way began in the decoded text, and the parts of that text
    // that the file leaves out; invalid bytes seen.
    qsizetype m_sequenceStart = 0;
    QList<std::pair<qsizetype, qsizetype>> m_cuts;
    bool m_sawMarker = false;
};
