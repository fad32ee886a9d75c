#include "vl_lib/text/sgr.h"

#include <QVarLengthArray>

namespace {

struct Param {
    int value = 0;
    bool hasValue = false;
    // Sub-parameters after ":" (38:2::r:g:b), -1 where empty.
    QVarLengthArray<int, 6> subs;
};

// Parameters separated by ";", each with sub-parameters after ":" (38:2::r:g:b); an empty
// parameter is 0, an empty sub-parameter -1, a field with anything but digits 0 / -1.
QVarLengthArray<Param, 16> parse(QStringView params)
{
    QVarLengthArray<Param, 16> out;
    Param param;
    int value = -1;
    bool bad = false;
    auto endField = [&] {
        const int n = bad ? -1 : value;
        if (param.subs.isEmpty() && !param.hasValue)
            param.value = std::max(n, 0);
        else
            param.subs.append(n);
        param.hasValue = true;
        value = -1;
        bad = false;
    };
    for (QChar qc : params) {
        const char16_t c = qc.unicode();
        if (c >= u'0' && c <= u'9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - u'0'), 0xFFFF);
        } else if (c == u':') {
            endField();
        } else if (c == u';') {
            endField();
            out.append(param);
            param = Param();
        } else {
            bad = true;
        }
    }
    endField();
    out.append(param);
    return out;
}

// A 38/48 colour at params[i]: from its sub-parameters, or from the parameters after it
// (which it then takes, advancing i). 0 when malformed.
quint32 extendedColour(const QVarLengthArray<Param, 16> &params, qsizetype &i)
{
    const Param &head = params[i];
    auto clamp = [](int v) { return v < 0 ? 0 : std::min(v, 255); };
    if (!head.subs.isEmpty()) {
        const auto &s = head.subs;
        if (s[0] == 5 && s.size() >= 2 && s[1] >= 0)
            return TextStyle::indexed(clamp(s[1]));
        // 38:2:r:g:b or 38:2:colourspace:r:g:b.
        if (s[0] == 2 && s.size() >= 4) {
            const qsizetype at = s.size() >= 5 ? 2 : 1;
            return TextStyle::rgb(clamp(s[at]), clamp(s[at + 1]), clamp(s[at + 2]));
        }
        return 0;
    }
    if (i + 1 >= params.size())
        return 0;
    const int kind = params[i + 1].value;
    if (kind == 5 && i + 2 < params.size()) {
        i += 2;
        return TextStyle::indexed(clamp(params[i].value));
    }
    if (kind == 2 && i + 4 < params.size()) {
        i += 4;
        return TextStyle::rgb(clamp(params[i - 2].value), clamp(params[i - 1].value),
                              clamp(params[i].value));
    }
    return 0;
}

} // namespace

void Sgr::apply(TextStyle &style, QStringView params)
{
    const QVarLengthArray<Param, 16> list = parse(params);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int code = list[i].value;
        if (code >= 30 && code <= 37) {
            style.fg = TextStyle::indexed(code - 30);
        } else if (code >= 40 && code <= 47) {
            style.bg = TextStyle::indexed(code - 40);
        } else if (code >= 90 && code <= 97) {
            style.fg = TextStyle::indexed(code - 90 + 8);
        } else if (code >= 100 && code <= 107) {
            style.bg = TextStyle::indexed(code - 100 + 8);
        } else if (code == 38 || code == 48) {
            const quint32 colour = extendedColour(list, i);
            if (colour == 0)
                return;
            (code == 38 ? style.fg : style.bg) = colour;
        } else {
            switch (code) {
            case 0:
                style = TextStyle();
                break;
            case 1:
                style.set(TextStyle::Bold, true);
                break;
            case 2:
                style.set(TextStyle::Dim, true);
                break;
            case 3:
                style.set(TextStyle::Italic, true);
                break;
            case 4:
                style.set(TextStyle::Underline, list[i].subs.value(0, 1) != 0);
                break;
            case 7:
                style.set(TextStyle::Inverse, true);
                break;
            case 21:
                style.set(TextStyle::Underline, true);
                break;
            case 22:
                style.set(TextStyle::Bold, false);
                style.set(TextStyle::Dim, false);
                break;
            case 23:
                style.set(TextStyle::Italic, false);
                break;
            case 24:
                style.set(TextStyle::Underline, false);
                break;
            case 27:
                style.set(TextStyle::Inverse, false);
                break;
            case 39:
                style.fg = 0;
                break;
            case 49:
                style.bg = 0;
                break;
            default:
                break;
            }
        }
    }
}
