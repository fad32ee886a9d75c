#pragma once

#include <QStringView>

// Recognises ECMA-48 escape sequences in text, one character at a time, also across frames:
// CSI sequences (ESC [ parameters intermediates final), the strings OSC, DCS, SOS, PM and
// APC (ended by BEL or ESC \), and the other escapes (ESC intermediates final).
//
// feed() is called with ESC and then with every character while active(). A character that
// cannot continue the sequence (a control character, another ESC, anything above "~")
// abandons it and is handed back for the caller to take as ordinary text; so does a line end
// inside a string, which keeps a stray OSC from swallowing a device's output. Strings are
// not kept, and a string longer than kMaxString is abandoned.
class EscapeParser {
public:
    enum class Result {
        // The character belongs to the sequence, which goes on.
        Consumed,
        // The character ended the sequence (see final(), params(), intermediates()).
        Done,
        // The sequence is abandoned; the character is not part of it.
        Rejected,
    };
    enum class Kind { Csi, String, Escape };

    static constexpr int kMaxParams = 64;
    static constexpr int kMaxString = 4096;

    bool active() const { return m_state != State::Ground; }
    Result feed(char16_t c);
    void reset() { m_state = State::Ground; }

    // The sequence that feed() reported Done.
    Kind kind() const { return m_kind; }
    char16_t final() const { return m_final; }
    // CSI parameter characters ("1;32", "?2004") and intermediates, at most kMaxParams each.
    QStringView params() const { return QStringView(m_params, m_paramCount); }
    QStringView intermediates() const { return QStringView(m_intermediates, m_interCount); }
    // A private CSI (parameters starting with "<", "=", ">" or "?").
    bool isPrivate() const;

private:
    enum class State { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

    Result feedEscape(char16_t c);
    Result feedCsi(char16_t c);
    Result feedString(char16_t c);
    Result done(Kind kind, char16_t final);
    void addIntermediate(char16_t c);

    State m_state = State::Ground;
    Kind m_kind = Kind::Escape;
    char16_t m_final = 0;
    char16_t m_params[kMaxParams] = {};
    char16_t m_intermediates[kMaxParams] = {};
    int m_paramCount = 0;
    int m_interCount = 0;
    int m_stringLength = 0;
};
