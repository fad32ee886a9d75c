/*
 * Turns a key press or pasted text into the bytes a terminal expects. map checks, in order,
 * modifier-only keys (nothing), then Enter, Backspace, Tab and Escape, then xterm-style
 * function-key sequences, then Ctrl control codes. Last, it encodes the key's text with
 * TextEncoder. Alt adds an ESC prefix where the sequence does not carry it. paste normalizes line
 * breaks, joins the lines with the configured Enter bytes and gives up at the first line the
 * encoder refuses.
 */
#include "vl_lib/keyboard/key_mapper.h"

#include "vl_lib/text/text_encoder.h"

namespace {

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
int modifierParam(Qt::KeyboardModifiers modifiers)
{
    // Example: Ctrl+Shift gives 1 + 1 + 4 = 6, so Up becomes ESC [1;6A.
    int param = 1;
    if (modifiers & Qt::ShiftModifier)
        param += 1;
    if (modifiers & Qt::AltModifier)
        param += 2;
    if (modifiers & Qt::ControlModifier)
        param += 4;
    return param;
}

// CSI final with the modifier parameter when there is one: "\e[A", "\e[1;5A".
QByteArray csiLetter(char final, int param)
{
    // An unmodified key leaves the parameter out entirely.
    if (param == 1)
        return QByteArray("\x1b[") + final;
    return QByteArray("\x1b[1;") + QByteArray::number(param) + final;
}

// CSI number ~: "\e[3~", "\e[3;5~".
QByteArray csiTilde(int number, int param)
{
    QByteArray out = QByteArray("\x1b[") + QByteArray::number(number);
    if (param != 1)
        out += ';' + QByteArray::number(param);
    return out + '~';
}

// The arrows, Home, End, Insert, Delete, PgUp, PgDn and F1 to F12; empty for other keys.
QByteArray functionKey(int key, int param)
{
    switch (key) {
    case Qt::Key_Up:
        return csiLetter('A', param);
    case Qt::Key_Down:
        return csiLetter('B', param);
    case Qt::Key_Right:
        return csiLetter('C', param);
    case Qt::Key_Left:
        return csiLetter('D', param);
    case Qt::Key_Home:
        return csiLetter('H', param);
    case Qt::Key_End:
        return csiLetter('F', param);
    case Qt::Key_Insert:
        return csiTilde(2, param);
    case Qt::Key_Delete:
        return csiTilde(3, param);
    case Qt::Key_PageUp:
        return csiTilde(5, param);
    case Qt::Key_PageDown:
        return csiTilde(6, param);
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F4) {
        // Unmodified F1 to F4 use ESC O: F2 is ESC O Q, and with Ctrl it becomes ESC [1;5Q.
        const char final = char('P' + (key - Qt::Key_F1));
        return param == 1 ? QByteArray("\x1bO") + final : csiLetter(final, param);
    }
    // F5 to F12: 15, 17, 18, 19, 20, 21, 23, 24.
    static constexpr int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    // Relies on Key_F5 to Key_F12 being consecutive; F7 indexes 2 and sends ESC [18~.
    if (key >= Qt::Key_F5 && key <= Qt::Key_F12)
        return csiTilde(kNumbers[key - Qt::Key_F5], param);
    return {};
}

// The control code of Ctrl+key, or -1.
int controlCode(int key)
{
    // Ctrl+A to Ctrl+Z map to 1 to 26, so Ctrl+C gives 3.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_At:
    case Qt::Key_Space:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
        return 0x1B;
    case Qt::Key_Backslash:
        return 0x1C;
    case Qt::Key_BracketRight:
        return 0x1D;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return 0x1E;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
        return 0x1F;
    case Qt::Key_Question:
        return 0x7F;
    default:
        return -1;
    }
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

KeyMapper::Result encoded(const QString &text, TextEncoding::Kind encoding)
{
    TextEncoder::Result result = TextEncoder::encode(text, encoding);
    if (result.refused())
        return KeyMapper::Result{{}, result.note};
    return KeyMapper::Result{std::move(result.bytes), {}};
}

} // namespace

KeyMapper::Result KeyMapper::map(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                 const Options &options)
{
    // Shift or Ctrl pressed alone produces neither bytes nor a note.
    if (isModifierKey(key))
        return {};
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Shift+Tab, Backtab and function keys skip this prefix; function keys carry Alt in their
    // modifier parameter instead.
    const QByteArray prefix = alt ? QByteArray("\x1b") : QByteArray();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {prefix + LineEnding::bytes(options.enter), {}};
    case Qt::Key_Backspace:
        return {prefix + (options.backspaceDel ? QByteArray("\x7f") : QByteArray("\x08")), {}};
    case Qt::Key_Tab:
        // Shift+Tab sends the back-tab sequence ESC [Z with no Alt prefix.
        return {modifiers & Qt::ShiftModifier ? QByteArray("\x1b[Z") : prefix + '\t', {}};
    case Qt::Key_Backtab:
        return {QByteArray("\x1b[Z"), {}};
    case Qt::Key_Escape:
        return {prefix + '\x1b', {}};
    default:
        break;
    }
    // Function keys are tried before control codes, so Ctrl+Up gives ESC [1;5A rather than a
    // control byte.
    if (const QByteArray sequence = functionKey(key, modifierParam(modifiers)); !sequence.isEmpty())
        return {sequence, {}};
    if (ctrl) {
        const int code = controlCode(key);
        // Ctrl+letter skips the text, so Ctrl+A sends 0x01 and Alt+Ctrl+A sends ESC 0x01.
        if (code >= 0)
            return {prefix + char(code), {}};
    }
    // Qt's text of a control key is its code already; other text is the entry's to encode.
    if (text.isEmpty())
        return {};
    Result result = encoded(text, options.encoding);
    // A refused encoding leaves the bytes empty, so the Alt prefix is added only to text that was
    // encoded.
    if (!result.bytes.isEmpty())
        result.bytes.prepend(prefix);
    return result;
}

KeyMapper::Result KeyMapper::paste(const QString &text, const Options &options)
{
    QString lines = text;
    // CRLF is folded first so that it counts as one break, then a lone CR becomes LF; "a\r\nb\rc"
    // splits into three lines.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    const QByteArray ending = LineEnding::bytes(options.enter);
    Result result;
    const QStringList parts = lines.split(u'\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The Enter bytes go only between lines, so a trailing newline leaves a final ending
        // followed by an empty last part.
        if (i > 0)
            result.bytes += ending;
        Result part = encoded(parts.at(i), options.encoding);
        // One refused line abandons the whole paste, and the bytes gathered so far are dropped.
        if (!part.refusal.isEmpty())
            return part;
        result.bytes += part.bytes;
    }
    return result;
}
