#include "vl_lib/text/escape_parser.h"

namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;

bool between(char16_t c, char16_t lo, char16_t hi)
{
    return c >= lo && c <= hi;
}

} // namespace

bool EscapeParser::isPrivate() const
{
    return m_paramCount > 0 && between(m_params[0], u'<', u'?');
}

EscapeParser::Result EscapeParser::feed(char16_t c)
{
    switch (m_state) {
    case State::Ground:
        if (c != kEsc)
            return Result::Rejected;
        m_state = State::Escape;
        m_interCount = 0;
        return Result::Consumed;
    case State::Escape:
    case State::EscapeIntermediate:
        return feedEscape(c);
    case State::Csi:
        return feedCsi(c);
    case State::String:
    case State::StringEscape:
        return feedString(c);
    }
    return Result::Rejected;
}

EscapeParser::Result EscapeParser::feedEscape(char16_t c)
{
    if (c == kEsc) {
        // A new sequence begins; the old one is dropped.
        m_state = State::Escape;
        m_interCount = 0;
        return Result::Consumed;
    }
    if (between(c, 0x20, 0x2F)) {
        addIntermediate(c);
        m_state = State::EscapeIntermediate;
        return Result::Consumed;
    }
    if (m_state == State::Escape && c == u'[') {
        m_state = State::Csi;
        m_paramCount = 0;
        return Result::Consumed;
    }
    if (m_state == State::Escape &&
        (c == u']' || c == u'P' || c == u'X' || c == u'^' || c == u'_')) {
        m_state = State::String;
        m_stringLength = 0;
        return Result::Consumed;
    }
    if (between(c, 0x30, 0x7E))
        return done(Kind::Escape, c);
    m_state = State::Ground;
    return Result::Rejected;
}

EscapeParser::Result EscapeParser::feedCsi(char16_t c)
{
    if (between(c, 0x30, 0x3F) && m_interCount == 0) {
        if (m_paramCount < kMaxParams)
            m_params[m_paramCount++] = c;
        return Result::Consumed;
    }
    if (between(c, 0x20, 0x2F)) {
        addIntermediate(c);
        return Result::Consumed;
    }
    if (between(c, 0x40, 0x7E))
        return done(Kind::Csi, c);
    if (c == kEsc) {
        m_state = State::Escape;
        m_interCount = 0;
        return Result::Consumed;
    }
    m_state = State::Ground;
    return Result::Rejected;
}

EscapeParser::Result EscapeParser::feedString(char16_t c)
{
    if (m_state == State::StringEscape) {
        if (c == u'\\')
            return done(Kind::String, c);
        // ESC ended the string and begins a new sequence.
        m_state = State::Escape;
        m_interCount = 0;
        return feedEscape(c);
    }
    if (c == kBel)
        return done(Kind::String, c);
    if (c == kEsc) {
        m_state = State::StringEscape;
        return Result::Consumed;
    }
    if (c == u'\r' || c == u'\n' || c == 0x18 || c == 0x1A || ++m_stringLength > kMaxString) {
        m_state = State::Ground;
        return Result::Rejected;
    }
    return Result::Consumed;
}

void EscapeParser::addIntermediate(char16_t c)
{
    if (m_interCount < kMaxParams)
        m_intermediates[m_interCount++] = c;
}

EscapeParser::Result EscapeParser::done(Kind kind, char16_t final)
{
    m_state = State::Ground;
    m_kind = kind;
    m_final = final;
    return Result::Done;
}
