// Qt's own texts in the interface language: start-up makes Qt's file dialog and the
// context menu of a text field speak Chinese; English needs no catalogue and brings Qt's
// own texts back; a catalogue that is not there is logged and changes nothing.

#include "support/log_capture.h"
#include "ui/qt_translations.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

bool hasHan(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

// The texts of a text field's own context menu (undo, redo, cut, copy, ...).
QStringList fieldMenuTexts()
{
    QLineEdit field(QStringLiteral("text"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

QString fileDialogAcceptText()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return dialog.labelText(QFileDialog::Accept);
}

} // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void init() { m_managers.emplace(); }
    void cleanup() { m_managers.reset(); }
    void startupAppliesChinese();
    void englishNeedsNoCatalogue();
    void missingCatalogueIsLogged();

private:
    std::optional<Managers> m_managers;
};

void TestQtTranslations::startupAppliesChinese()
{
    QTemporaryDir tmp;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    qputenv("HOME", tmp.path().toLocal8Bit());
    LogCapture log;
    VlApplication::runStartup();
    QDir::setCurrent(previous);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));

    QVERIFY(QtTranslations::isApplied());
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    // What Qt's catalogue lacks is filled in: the file dialog's kind of a folder.
    QCOMPARE(
        QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
        QStringLiteral("文件夹"));
    const QStringList menu = fieldMenuTexts();
    QVERIFY(menu.size() >= 5);
    for (const QString &text : menu)
        QVERIFY2(hasHan(text), qPrintable(text));
    QVERIFY2(hasHan(fileDialogAcceptText()), qPrintable(fileDialogAcceptText()));
}

void TestQtTranslations::englishNeedsNoCatalogue()
{
    QVERIFY(QtTranslations::apply(QLocale::Chinese));
    QVERIFY(hasHan(fieldMenuTexts().first()));
    // Applying again replaces the catalogue and its gaps rather than stacking more.
    const qsizetype installed = QCoreApplication::instance()->findChildren<QTranslator *>().size();
    QCOMPARE(installed, 2);
    QVERIFY(QtTranslations::apply(QLocale::Chinese));
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator *>().size(), installed);

    LogCapture log;
    QVERIFY(!QtTranslations::apply(QLocale::English));
    QVERIFY(!QtTranslations::isApplied());
    QVERIFY(QCoreApplication::instance()->findChildren<QTranslator *>().isEmpty());
    QCOMPARE(QLocale(), QLocale::system());
    QCOMPARE(
        QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
        QStringLiteral("Folder"));
    QCOMPARE(fieldMenuTexts().first().left(5), QStringLiteral("&Undo"));
    QCOMPARE(fileDialogAcceptText(), QStringLiteral("&Save"));
    QVERIFY(log.lines().isEmpty());
}

void TestQtTranslations::missingCatalogueIsLogged()
{
    QTemporaryDir empty;
    LogCapture log;
    QVERIFY(!QtTranslations::apply(QLocale::Chinese, empty.path()));
    QVERIFY(!QtTranslations::isApplied());
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    QVERIFY(log.lines().first().contains(empty.path()));
    QCOMPARE(fieldMenuTexts().first().left(5), QStringLiteral("&Undo"));
}

int main(int argc, char *argv[])
{
    VlApplication app(argc, argv);
    TestQtTranslations test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qt_translations.moc"
