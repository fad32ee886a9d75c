#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// The legend of the file-name template placeholders, shown under a template field (the
// settings dialog, the receive-save dialog): four columns spread over the width, each
// left-aligned, in one look wherever it appears.
class ItemTemplateLegend : public QWidget {
    Q_OBJECT
public:
    explicit ItemTemplateLegend(QWidget *parent = nullptr);

    static constexpr int kFontSize = 13;

    // The texts, column by column, each one or two lines.
    static QList<QStringList> columns();
};
