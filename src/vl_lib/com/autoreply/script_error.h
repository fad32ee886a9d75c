#pragma once

#include <QString>

// A script rule's failure as a reader wants it: what went wrong, where in the script, and
// the stack trace. Made from the error text a script run gives (the message, then a line
// break and the stack trace when there is one).
struct ScriptError {
    // The rule's script file.
    QString script;
    // Every line of the error text that is not a stack trace line, for example
    // "TypeError: not a function".
    QString message;
    // 1-based line in the script file; 0 when the error names none.
    int line = 0;
    // 1-based column; 0 when unknown. QuickJS 2021-03-27 records lines only, so its errors
    // carry no column.
    int column = 0;
    // The stack trace lines ("    at parse (dev.js:3)"), line breaks between; may be empty.
    QString stack;
    // The index of the failing rule in its list; -1 when the whole frame failed (a result of
    // the wrong shape) and no single rule is named.
    int rule = -1;
    // Not a script's error: the rule's reply was not sent because its check could not be made
    // (message says why).
    bool checkFailed = false;

    // The error text of a run of script split into message, location and stack. The line is
    // taken from the first stack line in script, else from the first stack line with one.
    static ScriptError fromText(const QString &script, const QString &text);
    // The message followed by the stack trace, as the run gave them.
    QString text() const;
};
