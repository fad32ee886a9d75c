// The file dialogs: opened without a nested event loop in open or save mode, the chosen
// path reported once, nothing on cancel, and nothing once the asking view is gone.

#include "support/test_files.h"
#include "ui/dialogs/file_picker.h"

#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QFileDialog *openDialog(int timeoutMs = 2000)
{
    QFileDialog *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(widget);
                if (dialog && dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        },
        timeoutMs);
    return shown ? found : nullptr;
}

} // namespace

class TestFilePicker : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modes_data();
    void modes();
    void cancelReportsNothing();
    void viewGoneReportsNothing();
    void replacedOpener();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_field = nullptr;
    QStringList m_chosen;
};

void TestFilePicker::init()
{
    QVERIFY(m_dir.isValid());
    m_window = std::make_unique<QWidget>();
    m_field = new QWidget(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_chosen.clear();
}

void TestFilePicker::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget))
            dialog->reject();
    FilePicker::setOpener({});
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestFilePicker::modes_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestFilePicker::modes()
{
    QFETCH(bool, save);
    // An existing file to open; a new one to save (no overwrite question).
    const QString path =
        m_dir.filePath(save ? QStringLiteral("new.log") : QStringLiteral("old.log"));
    if (!save)
        QVERIFY(TestFiles::write(path, "x"));
    auto record = [this](const QString &chosen) { m_chosen.append(chosen); };
    if (save)
        FilePicker::saveFile(m_field, record);
    else
        FilePicker::openFile(m_field, record);
    // The call returns at once; the dialog waits in the program's own event loop.
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QVERIFY(dialog->isModal());
    QPointer<QFileDialog> alive(dialog);
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
    QTRY_COMPARE(m_chosen, QStringList{path});
    QTRY_VERIFY(alive.isNull());
}

void TestFilePicker::cancelReportsNothing()
{
    FilePicker::saveFile(m_field, [this](const QString &chosen) { m_chosen.append(chosen); });
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    QPointer<QFileDialog> alive(dialog);
    dialog->reject();
    // Closed and gone without a report.
    QTRY_VERIFY(alive.isNull());
    QVERIFY(m_chosen.isEmpty());
}

void TestFilePicker::viewGoneReportsNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("gone.log"));
    FilePicker::saveFile(m_field, [this](const QString &chosen) { m_chosen.append(chosen); });
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    QPointer<QFileDialog> alive(dialog);
    delete m_field;
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
    QTRY_VERIFY(alive.isNull());
    QVERIFY(m_chosen.isEmpty());
}

void TestFilePicker::replacedOpener()
{
    QList<FilePicker::Mode> modes;
    FilePicker::setOpener([&](QWidget *parent, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        QCOMPARE(parent, m_field);
        modes.append(mode);
        chosen(QStringLiteral("/fake"));
    });
    auto record = [this](const QString &chosen) { m_chosen.append(chosen); };
    FilePicker::openFile(m_field, record);
    FilePicker::saveFile(m_field, record);
    QCOMPARE(modes, (QList<FilePicker::Mode>{FilePicker::Mode::open, FilePicker::Mode::save}));
    QCOMPARE(m_chosen, (QStringList{"/fake", "/fake"}));
    QVERIFY(!openDialog(100));
}

QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"
