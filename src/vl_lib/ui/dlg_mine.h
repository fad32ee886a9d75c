#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Base of every dialog content. The check slot runs when "ok" is pressed: a non-empty
// message refuses the input (the dialog shows it in an alert and stays open); nothing
// or an empty text accepts it. A content whose slot is empty uses its own _doCheck.
// Results stay in fields of the content, which the caller reads in its continuation.
class DlgMine : public QWidget {
    Q_OBJECT
public:
    using Check = std::function<std::optional<QString>()>;

    explicit DlgMine(QWidget *parent = nullptr);

    Check check;

    // Fills an empty slot with _doCheck, then runs the slot.
    std::optional<QString> runCheck();

protected:
    // The content's own input check; the base accepts everything.
    virtual std::optional<QString> _doCheck();
};
