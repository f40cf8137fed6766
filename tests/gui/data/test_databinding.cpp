/*
 * Checks that form controls, a grid and a navigator bar stay in step with a Dataset, by typing and
 * clicking in real widgets and then reading the stored row with separate SQL. A typical test fills
 * the database through sql(), puts controls with dbSource and dbColumn properties on a form, binds
 * them and opens the dataset. Typed text then goes from control to dataset and reaches the file at
 * post(), while cancel() and cursor moves send values back to the controls. init() gives each run
 * a new database file and answers prompts through a hook, so that no dialog waits for a user.
 */
#include "app/error.h"
#include "common/prompts.h"
#include "data/binder.h"
#include "data/connection.h"
#include "data/datasetmodel.h"
#include "data/dbnavigator.h"
#include "data/fieldchecks.h"
#include "map/mappicture.h"
#include "store/database.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qenta;
using namespace qenta::ui;

namespace {

// Reads the first column of the first row over the same connection the datasets use, so it sees
// what post() has just written. A failed statement and an empty result both give the text "<no
// row>", which then shows up in the failed comparison instead of passing for a null value.
QVariant sqlValue(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(mainConnectionName)));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0);
}

// Stops the whole program when the statement fails: the rest of a test means nothing without its
// rows, and a QVERIFY in here would only return from this helper and let the test run on.
void sql(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(mainConnectionName)));
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("statement failed: %s", qPrintable(statement));
}

// A control of a test form, bound by the same properties a .ui file sets.
template <typename W> W* control(QWidget* form, const QString& name, const QString& column, const QString& source = "q")
{
    // The properties have to be set before bind() or installFieldChecks() is called on the form,
    // because those calls look the controls up by them. The form owns the control; the returned
    // pointer stays valid as long as the form does.
    auto* w = new W(form);
    w->setObjectName(name);
    w->setProperty("dbSource", source);
    // An empty column name leaves dbColumn unset, which is not the same as setting it to "". Tests
    // use this for fields that are checked but not bound, and for the bind() error about a control
    // with a source and no column.
    if (!column.isEmpty())
        w->setProperty("dbColumn", column);
    form->layout()->addWidget(w);
    return w;
}

// A layout built with the form as its parent becomes that form's layout and belongs to it.
// control() calls form->layout() without a null check, so a form for it has to come from here or
// bring its own layout.
std::unique_ptr<QWidget> newForm()
{
    auto form = std::make_unique<QWidget>();
    new QVBoxLayout(form.get());
    return form;
}

// Types text that may hold umlauts (QTest::keyClicks cannot).
void typeText(QWidget* w, const QString& text)
{
    // Goes through the text by UTF-16 units. The umlauts, ß and the euro sign are one unit each,
    // so each of them makes one press and one release; the key code stays unknown and the widget
    // takes the character from the event's text.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Makes a small real JPEG in memory. Its size of 40 by 20 is what pictureLabel() later expects of
// the pixmap, so the two must change together.
QByteArray jpeg()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save() writes to a device that is already open, and the buffer passes the data
    // straight on to bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// QtTest runs the private slots as tests, with init() before and cleanup() after each one, and
// once more for each row of a _data slot. State from one run must therefore not matter to the
// next; the members below are what carries over.
class TestDataBinding : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and takes the database files with it when it goes.
    QTemporaryDir m_dir;
    // Counts the runs to give each database file its own name. It is raised before use, so the
    // first file is b1.db. With a new file the first inserted row gets id 1, which many queries
    // here rely on.
    int m_n = 0;
    // The answer given to the next prompt. The hook reads it when the prompt comes up, not when
    // the hook is set, so a test can switch from refusing to confirming halfway through.
    bool m_answer = true;

    // Returns the dataset closed, so that a test can bind controls before the first row arrives.
    // The table name is what makes it writable; a statement alone gives a read-only dataset, as
    // the end of navigatorFollowsStateAndShowsErrors() shows.
    std::unique_ptr<Dataset> entries(const QString& statement = "Select * from MELDUNGEN order by id")
    {
        auto ds = std::make_unique<Dataset>();
        ds->setSql(statement);
        ds->setTable("MELDUNGEN");
        return ds;
    }
    // Keyboard focus exists only in the active window. Tests call this before setFocus() and key
    // events, since without it hasFocus() stays false and no focus change reaches the field
    // checks.
    static void showActive(QWidget* w)
    {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

private Q_SLOTS:
    // The file must exist with its tables before the connection opens on it. The prompt log and
    // the answer are reset here too, because both outlive a single test and would otherwise bring
    // in messages of the one before.
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("b" + QString::number(++m_n) + ".db");
        store::createDatabaseIfMissing(path);
        openConnection(path);
        m_answer = true;
        Prompts::clearLog();
        Prompts::setHook([this](const PromptRequest&) { return PromptAnswer{m_answer, {}}; });
    }
    // The hook holds a pointer to this object, so it is taken out before the object can go. The
    // datasets are locals of the tests and are already destroyed when the connection closes.
    void cleanup()
    {
        Prompts::clearHook();
        closeConnection();
    }

    // Follows one row through filling, typing, cancelling and moving on. Filling a control must
    // leave the dataset in Browse, while the first key typed must turn it to Edit; otherwise
    // merely opening a form would mark its row as changed.
    void typingEditsAndFillingDoesNot()
    {
        sql("insert into MELDUNGEN (name, rh, zbnr) values ('Asta', 'R', ?)", {QString(25, QChar('9'))});
        sql("insert into MELDUNGEN (name, rh) values ('Bello', 'H')");
        auto ds = entries();
        auto form = newForm();
        auto* name = control<QLineEdit>(form.get(), "DBEdit83", "name");
        auto* rh = control<QLineEdit>(form.get(), "DBEdit90", "rh");
        auto* zbnr = control<QLineEdit>(form.get(), "DBEdit84", "zbnr");
        auto* id = control<QLineEdit>(form.get(), "DBEdit81", "id");
        bind(form.get(), "q", ds.get());
        // A window handler connected after binding sees the value already in the row.
        QStringList seen;
        // Slots run in the order they were connected. The binder connected its own in bind(), so
        // by the time this one runs the new text is in the dataset; connected before bind(), it
        // would still read the old value.
        connect(name, &QLineEdit::textChanged, form.get(), [&] { seen << ds->text("name"); });

        ds->open();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(name->text(), QString("Asta"));
        // The limits come from the widths of the columns, 100 for name and 1 for rh, and not from
        // anything set on the controls in this test.
        QCOMPARE(name->maxLength(), 100);
        QCOMPARE(rh->maxLength(), 1);
        QCOMPARE(zbnr->text(), QString(25, QChar('9'))); // stored longer than 20: shown whole
        QVERIFY(id->isReadOnly());
        // Putting the stored name into the field can fire textChanged as well, so whatever was
        // noted while opening is dropped before the typing starts.
        seen.clear();

        showActive(form.get());
        name->setFocus();
        // Puts the cursor behind the text and selects nothing. The "x" is then appended to give
        // "Astax"; with the text selected it would replace the name.
        name->end(false);
        QTest::keyClicks(name, "x");
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(ds->text("name"), QString("Astax"));
        QCOMPARE(seen, QStringList({"Astax"}));

        rh->setFocus();
        rh->selectAll();
        // With everything selected, "H" replaces the stored "R". The field is then full at one
        // character, so the "X" is refused and "H" remains.
        QTest::keyClicks(rh, "HX");
        QCOMPARE(ds->text("rh"), QString("H"));

        // Both edited fields go back to the stored values, and the dataset is in Browse again. The
        // next() that follows therefore has nothing to store, which the last query confirms with
        // "AstaR".
        ds->cancel();
        QCOMPARE(name->text(), QString("Asta"));
        QCOMPARE(rh->text(), QString("R"));
        ds->next();
        QCOMPARE(name->text(), QString("Bello"));
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(sqlValue("select name || rh from MELDUNGEN where id = 1").toString(), QString("AstaR"));
    }

    // Only a capital "Y" counts as ticked; null, "y" and other letters show as unticked. A click
    // writes the opposite of what is shown, so a stored "x" becomes "Y" and not some variant of
    // itself.
    void checkBoxYesNo_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("afterClick");
        QTest::newRow("Y") << QVariant("Y") << true << "N";
        QTest::newRow("N") << QVariant("N") << false << "Y";
        QTest::newRow("other letter") << QVariant("x") << false << "Y";
        QTest::newRow("lower-case y") << QVariant("y") << false << "Y";
        QTest::newRow("null") << QVariant() << false << "Y";
    }
    void checkBoxYesNo()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, afterClick);
        sql("insert into MELDUNGEN (name, zahlung) values ('Asta', ?)", {stored});
        auto ds = entries();
        auto form = newForm();
        auto* box = control<QCheckBox>(form.get(), "DBCheckBox4", "zahlung");
        bind(form.get(), "q", ds.get());
        ds->open();
        QCOMPARE(box->isChecked(), ticked);
        // Setting the tick from the row must not count as a click. If it did, the dataset would
        // already be in Edit here, before the user has done anything.
        QCOMPARE(ds->state(), Dataset::State::Browse);
        box->click();
        QCOMPARE(box->isChecked(), !ticked);
        QCOMPARE(ds->state(), Dataset::State::Edit);
        ds->post();
        QCOMPARE(sqlValue("select zahlung from MELDUNGEN").toString(), afterClick);
    }

    // Binds two datasets to one form, told apart by dbSource, and compares two kinds of column:
    // mitteilung keeps its text as a BLOB, hinweis as TEXT. Text typed into either must come back
    // unchanged and in the storage type of its column.
    void memoTextKeepsUmlauts()
    {
        sql("insert into PRUEFUNGEN (pruefung, mitteilung) values ('A', ?)", {QByteArray("Zeile 1\r\nZeile 2")});
        sql("insert into RICHTER (name) values ('Huber')");
        Dataset exams;
        exams.setSql("Select * from PRUEFUNGEN");
        exams.setTable("PRUEFUNGEN");
        Dataset judges;
        judges.setSql("Select * from RICHTER");
        judges.setTable("RICHTER");
        auto form = newForm();
        auto* invitation = control<QPlainTextEdit>(form.get(), "DBMemo1", "mitteilung", "exams");
        auto* note = control<QPlainTextEdit>(form.get(), "DBMemo2", "hinweis", "judges");
        bind(form.get(), "exams", &exams);
        bind(form.get(), "judges", &judges);
        exams.open();
        judges.open();
        // The stored line break is "\r\n", but the control works with "\n" alone. Showing the text
        // this way changes it in the control, and that must not be taken for an edit.
        QCOMPARE(invitation->toPlainText(), QString("Zeile 1\nZeile 2"));
        QCOMPARE(exams.state(), Dataset::State::Browse);

        showActive(form.get());
        const QString added = QString::fromUtf8("\nGrüße, Äpfel & 5 €");
        invitation->setFocus();
        invitation->moveCursor(QTextCursor::End);
        // The line break is typed as a Return key, so added.mid(1) leaves out the "\n" that added
        // begins with. The expected text further down uses added whole.
        QTest::keyClick(invitation, Qt::Key_Return);
        typeText(invitation, added.mid(1));
        note->setFocus();
        typeText(note, QString::fromUtf8("Prüfungsleiter für Süd"));
        // The second memo still has the focus here, so its text must have reached the dataset
        // while typing and not wait for the focus to leave.
        exams.post();
        judges.post();
        // A text bound as a string would be stored as "text" even in this column, so the type is
        // checked as well as the bytes. The bytes are UTF-8, and the first break is now "\n"
        // because the whole edited text was written back.
        QCOMPARE(sqlValue("select typeof(mitteilung) from PRUEFUNGEN").toString(), QString("blob"));
        QCOMPARE(sqlValue("select mitteilung from PRUEFUNGEN").toByteArray(),
                 (QString("Zeile 1\nZeile 2") + added).toUtf8());
        QCOMPARE(sqlValue("select typeof(hinweis) from RICHTER").toString(), QString("text"));
        QCOMPARE(sqlValue("select hinweis from RICHTER").toString(), QString::fromUtf8("Prüfungsleiter für Süd"));
    }

    // A value longer than its column's width (copied from a wider column, or stored by an older
    // program) is shown whole and never cut by a field the user did not touch.
    void longerValuesAreNeverCut()
    {
        const QString longNumber(25, QChar('9'));  // zbnr holds 20
        const QString longVoice = "waidlaut und spurlaut"; // laut holds 20
        sql("insert into MELDUNGEN (name, zbnr, laut) values ('Asta', ?, ?)", {longNumber, longVoice});
        sql("insert into MELDUNGEN (name, zbnr, laut) values ('Bello', '1', 'sil')");
        auto ds = entries();
        auto form = newForm();
        auto* name = control<QLineEdit>(form.get(), "DBEdit83", "name");
        auto* zbnr = control<QLineEdit>(form.get(), "DBEdit84", "zbnr");
        auto* voice = control<QComboBox>(form.get(), "DBComboBox6", "laut");
        // An editable box can show a value that is not in its list. Here that is the 21 characters
        // of longVoice, one more than the column holds.
        voice->setEditable(true);
        voice->addItems({"spl", "sil", "waidlaut"});
        bind(form.get(), "q", ds.get());
        ds->open();
        QCOMPARE(zbnr->text(), longNumber);
        QCOMPARE(voice->currentText(), longVoice);

        // Moving away and back, confirming the untouched box, editing and storing another field.
        ds->next();
        QCOMPARE(voice->currentText(), QString("sil"));
        ds->prior();
        showActive(form.get());
        // Return in a combo box confirms its text, which is the moment a value cut to the column's
        // width could be written although the user changed nothing.
        voice->setFocus();
        QTest::keyClick(voice, Qt::Key_Return);
        name->setFocus();
        QTest::keyClicks(name, "x");
        ds->post();
        QCOMPARE(sqlValue("select zbnr from MELDUNGEN where id = 1").toString(), longNumber);
        QCOMPARE(sqlValue("select laut from MELDUNGEN where id = 1").toString(), longVoice);

        // A longer value put in by the program (a take-over) is stored whole and stays whole.
        const QString copied(30, QChar('7'));
        ds->setValue("zbnr", copied);
        QCOMPARE(zbnr->text(), copied);
        ds->post();
        // The name field still has the focus and its cursor is behind the "x" typed before, so "y"
        // makes "Astaxy". This edit of another column must not touch the 30 characters in zbnr.
        QTest::keyClicks(name, "y");
        ds->post();
        QCOMPARE(sqlValue("select zbnr || '/' || name from MELDUNGEN where id = 1").toString(), copied + "/Astaxy");
        QCOMPARE(zbnr->text(), copied);
    }

    // Covers a fixed list and an editable box side by side. Handlers of a window that react to a
    // pick must find the picked value in the dataset already, whichever of the two signals they
    // use.
    void comboPickWritesBeforeLaterHandlers()
    {
        sql("insert into MELDUNGEN (name, preis, laut) values ('Asta', 'III', 'ganz anders')");
        auto ds = entries();
        auto form = newForm();
        auto* prize = control<QComboBox>(form.get(), "DBComboBox5", "preis");
        prize->addItems({"I", "II", "III", "--", "n.best."});
        auto* voice = control<QComboBox>(form.get(), "DBComboBox6", "laut");
        voice->setEditable(true);
        voice->addItems({"spl", "sil", "fl", "Lt", "waidlaut", "stumm", "fragl.", "--"});
        bind(form.get(), "q", ds.get());
        QStringList seen;
        // Both handlers are connected after bind() for the same reason as with the line edit. A
        // user's pick fires currentIndexChanged first and activated second, and the dataset is
        // read at both points.
        connect(prize, &QComboBox::currentIndexChanged, form.get(), [&] { seen << "index " + ds->text("preis"); });
        connect(prize, &QComboBox::activated, form.get(), [&] { seen << "activated " + ds->text("preis"); });

        ds->open();
        QCOMPARE(prize->currentText(), QString("III"));
        QCOMPARE(voice->currentText(), QString("ganz anders")); // free text that is not in the list
        QCOMPARE(ds->state(), Dataset::State::Browse);
        seen.clear();

        showActive(form.get());
        prize->setFocus();
        // Moves from "III" at index 2 to "--" at index 3. Each signal is expected once, and with
        // the new value.
        QTest::keyClick(prize, Qt::Key_Down); // the user picks the next entry
        QCOMPARE(ds->text("preis"), QString("--"));
        QCOMPARE(seen, QStringList({"index --", "activated --"}));

        voice->setFocus();
        voice->lineEdit()->selectAll();
        // "waid" fits just one entry, "waidlaut". The box completes it while typing, and Return
        // confirms the completed text, not the four letters typed.
        QTest::keyClicks(voice, "waid");
        QTest::keyClick(voice, Qt::Key_Return);
        QCOMPARE(ds->text("laut"), QString("waidlaut")); // completed from the list
        voice->lineEdit()->selectAll();
        QTest::keyClicks(voice, "neu");
        QTest::keyClick(voice, Qt::Key_Return);
        QCOMPARE(ds->text("laut"), QString("neu"));
        // By default an editable QComboBox adds a confirmed new text to its list. Here the count
        // must stay at the eight entries added above, or free text from one row would be offered
        // in the others.
        QCOMPARE(voice->count(), 8); // typed text is not added to the list
        ds->post();
        QCOMPARE(sqlValue("select preis || '/' || laut from MELDUNGEN").toString(), QString("--/neu"));

        // A stored value outside a fixed list shows as no pick.
        sql("update MELDUNGEN set preis = 'IV'");
        // The SQL above went past the dataset, which holds its own copy of the row; without the
        // refresh it would still show "--".
        ds->refresh();
        QCOMPARE(prize->currentIndex(), -1);
        // Index -1 is set by the binding and not by the user, so the "IV" in the row must stay and
        // no edit may begin.
        QCOMPARE(ds->state(), Dataset::State::Browse);
    }

    // bind() looks the columns up although the dataset was never opened, so a wrong name in a form
    // shows up when the form is built. Each block uses a form of its own, so that one bad control
    // cannot cause the error expected of another.
    void unknownColumnFailsAtBind()
    {
        Dataset exams;
        exams.setSql("Select * from PRUEFUNGEN");
        exams.setTable("PRUEFUNGEN");
        {
            auto form = newForm();
            control<QLineEdit>(form.get(), "DBEdit7", "plemail");
            control<QLineEdit>(form.get(), "DBEdit99", "plmail");
            // Catches the error by hand because its text matters: it has to name the control and
            // the column, so that the wrong entry can be found in a large form. "DBEdit7" with an
            // existing column sits beside it and must not be blamed.
            try {
                bind(form.get(), "q", &exams);
                QFAIL("no error");
            } catch (const Error& e) {
                QVERIFY2(e.text().contains("DBEdit99") && e.text().contains("plmail"), qPrintable(e.text()));
            }
        }
        {
            auto form = newForm();
            control<QSpinBox>(form.get(), "SpinBox1", "gemeldet");
            QVERIFY_THROWS_EXCEPTION(Error, bind(form.get(), "q", &exams));
        }
        {
            auto form = newForm();
            control<QLineEdit>(form.get(), "DBEdit1", "");
            QVERIFY_THROWS_EXCEPTION(Error, bind(form.get(), "q", &exams));
        }
        {
            // Only the named source is bound.
            auto form = newForm();
            // The column does not exist, so this bind() would throw if it looked at the control at
            // all. It skips it, and controls() stays empty, since "andere" is not the source asked
            // for.
            control<QLineEdit>(form.get(), "Other", "nixda", "andere");
            QVERIFY(bind(form.get(), "q", &exams)->controls().isEmpty());
        }
    }

    // A control is usable only while there is a row to write to. The test goes from closed to open
    // but empty, to a new row, to closed again and back to a stored row.
    void controlsDisabledWhileClosedOrEmpty()
    {
        auto ds = entries();
        auto form = newForm();
        auto* name = control<QLineEdit>(form.get(), "DBEdit83", "name");
        auto* paid = control<QCheckBox>(form.get(), "DBCheckBox4", "zahlung");
        auto* own = control<QLineEdit>(form.get(), "DBEdit84", "zbnr");
        bind(form.get(), "q", ds.get());
        QVERIFY(!name->isEnabled());
        ds->open();
        // The dataset is open now but has no current row, so typing would have nowhere to go and
        // the controls stay disabled.
        QVERIFY(!name->isEnabled() && !paid->isEnabled());
        ds->insert();
        QVERIFY(name->isEnabled() && paid->isEnabled());
        QVERIFY(!paid->isChecked());
        // Values set by the program must appear in the controls just as typed ones reach the
        // dataset; the box is found ticked after the post.
        ds->setValue("name", "Asta");
        ds->setValue("zahlung", "Y");
        ds->post();
        QVERIFY(paid->isChecked());
        // Disabled while the dataset is open with a row, so the binder itself would have it
        // enabled. Closing and opening must not switch it back on.
        own->setEnabled(false); // a window's own choice is left alone
        ds->close();
        QVERIFY(!name->isEnabled());
        // Closing empties the controls as well as disabling them, so no value of the last row is
        // left standing.
        QCOMPARE(name->text(), QString());
        QVERIFY(!paid->isChecked());
        ds->open();
        QVERIFY(name->isEnabled());
        QCOMPARE(name->text(), QString("Asta"));
        QVERIFY(!own->isEnabled());
    }

    // A label takes no input, so a new picture goes in through Binder::setPicture(), which starts
    // an edit like typing does and shows the picture before it is stored.
    void pictureLabel()
    {
        sql("insert into PRUEFUNGEN (pruefung) values ('ohne Karte')");
        Dataset exams;
        exams.setSql("Select * from PRUEFUNGEN order by id");
        exams.setTable("PRUEFUNGEN");
        auto form = newForm();
        auto* picture = control<QLabel>(form.get(), "DBImage1", "karte");
        Binder* binder = bind(form.get(), "q", &exams);
        exams.open();
        QVERIFY(picture->pixmap().isNull());
        QVERIFY(picture->hasScaledContents());

        // The column holds the bytes that writeMapPicture() returns and not the bare JPEG. They
        // must come back from the database unchanged, and the label has to read the picture out of
        // them.
        const QByteArray stored = map::writeMapPicture(jpeg());
        binder->setPicture(picture, stored);
        QCOMPARE(exams.state(), Dataset::State::Edit);
        QCOMPARE(picture->pixmap().size(), QSize(40, 20));
        exams.post();
        QCOMPARE(sqlValue("select karte from PRUEFUNGEN").toByteArray(), stored);

        // Bytes that hold no picture leave the label empty and raise no error. After cancel() the
        // stored picture is shown again.
        exams.setValue("karte", QByteArray("kein Bild"));
        QVERIFY(picture->pixmap().isNull());
        exams.cancel();
        QVERIFY(!picture->pixmap().isNull());
    }

    // Spaces alone count as input and are invalid, while an empty field is accepted, since a field
    // may be left blank. Capitals in an address are refused.
    void fieldCheckOnLeaving_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString mail = QString::fromUtf8("Mailadresse ist nicht gültig !");
        const QString iban = QString::fromUtf8("IBAN ist nicht gültig !");
        QTest::newRow("bad address") << "DBEdit98"
                                     << "hans.at.example.de" << mail;
        QTest::newRow("address in capitals") << "DBEdit98"
                                             << "HANS@EXAMPLE.DE" << mail;
        QTest::newRow("blank address") << "DBEdit98"
                                       << "   " << mail;
        QTest::newRow("empty address") << "DBEdit98"
                                       << ""
                                       << "";
        QTest::newRow("good address") << "DBEdit98"
                                      << "hans@example.de"
                                      << "";
        // This IBAN differs from the good one below in the check digits alone, 88 against 89, so a
        // check of length and characters would accept both. The blanks between the groups are
        // allowed.
        QTest::newRow("bad IBAN") << "Edit10"
                                  << "DE88 3704 0044 0532 0130 00" << iban;
        QTest::newRow("blank IBAN") << "Edit10"
                                    << "  " << iban;
        QTest::newRow("good IBAN") << "Edit10"
                                   << "DE89 3704 0044 0532 0130 00"
                                   << "";
    }
    void fieldCheckOnLeaving()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        sql("insert into MELDUNGEN (name) values ('Asta')");
        auto ds = entries();
        auto form = newForm();
        auto* mail = control<QLineEdit>(form.get(), "DBEdit98", "bemail");
        mail->setProperty("inputCheck", "email");
        auto* iban = control<QLineEdit>(form.get(), "Edit10", ""); // not bound
        // control() gave the field the source "q"; an invalid QVariant removes that property
        // again. With it still set, bind() would throw because the field has no column.
        iban->setProperty("dbSource", QVariant());
        iban->setProperty("inputCheck", "iban");
        auto* other = control<QLineEdit>(form.get(), "DBEdit83", "name");
        bind(form.get(), "q", ds.get());
        installFieldChecks(form.get());
        installFieldChecks(form.get()); // twice is harmless
        ds->open();
        showActive(form.get());

        auto* edit = form->findChild<QLineEdit*>(field);
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Tab);
        // Lets queued events run first. Otherwise an empty log could just mean that the warning
        // had not come up yet.
        QTest::qWait(20);
        if (message.isEmpty()) {
            QVERIFY(Prompts::log().isEmpty());
            QVERIFY(other->hasFocus() || !edit->hasFocus());
        } else {
            QCOMPARE(Prompts::loggedTexts(), QStringList({message}));
            QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::Information);
            QTRY_VERIFY(edit->hasFocus());
        }
        QCOMPARE(edit->text(), typed);
        // The rows for the IBAN field and the empty address never changed the dataset, so post()
        // must also accept being called with nothing to store. Their bemail stays null, which
        // ifnull() turns into the expected "".
        ds->post(); // storing is never blocked
        QCOMPARE(sqlValue("select ifnull(bemail, '') from MELDUNGEN").toString(), field == "DBEdit98" ? typed : "");
    }

    // A click into another field to type into brings the focus back to the invalid field, so the
    // correction typed after the warning lands there; a click on a button still acts.
    void fieldLeftByClick()
    {
        sql("insert into MELDUNGEN (name) values ('Asta')");
        auto ds = entries();
        auto form = newForm();
        auto* mail = control<QLineEdit>(form.get(), "DBEdit98", "bemail");
        mail->setProperty("inputCheck", "email");
        auto* other = control<QLineEdit>(form.get(), "DBEdit83", "name");
        auto* button = new QPushButton(QStringLiteral("Weiter"), form.get());
        bool clicked = false;
        connect(button, &QPushButton::clicked, this, [&] { clicked = true; });
        bind(form.get(), "q", ds.get());
        installFieldChecks(form.get());
        ds->open();
        form->resize(400, 300);
        mail->setGeometry(10, 10, 200, 24);
        other->setGeometry(10, 50, 200, 24);
        button->setGeometry(10, 90, 100, 30);
        showActive(form.get());

        mail->setFocus();
        QTest::keyClicks(mail, "hans.at.example.de");
        // The point is relative to the clicked field and so hits it wherever it lies in the form.
        // The click moves the focus first, which sets off the check of the field being left.
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(20, 12));
        QTRY_COMPARE(Prompts::loggedTexts(), QStringList({QString::fromUtf8("Mailadresse ist nicht gültig !")}));
        QTRY_VERIFY(mail->hasFocus());
        // End puts the cursor behind the text and drops any selection, so the "x" is added and
        // does not replace the invalid address.
        QTest::keyClick(mail, Qt::Key_End);
        QTest::keyClicks(mail, "x");
        QCOMPARE(mail->text(), QString("hans.at.example.dex"));
        QCOMPARE(other->text(), QString("Asta"));

        Prompts::clearLog();
        // The press on the button leaves the invalid field once more, so one new warning is due.
        // The click must still go through, or a warning could keep the user from pressing a
        // button.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(Prompts::log().size(), 1);
        QTRY_VERIFY(clicked);
    }

    // Uses no dataset: the checks depend on the inputCheck property and the focus alone.
    void fieldChecksDoNotChaseEachOther()
    {
        auto form = newForm();
        auto* a = control<QLineEdit>(form.get(), "DBEdit7", "");
        auto* b = control<QLineEdit>(form.get(), "DBEdit10", "");
        auto* c = control<QLineEdit>(form.get(), "Edit1", "");
        a->setProperty("inputCheck", "email");
        b->setProperty("inputCheck", "iban");
        a->setText("falsch");
        b->setText("auch falsch");
        installFieldChecks(form.get());
        showActive(form.get());

        a->setFocus();
        // Sending the focus back to the first field makes the second one lose it while it is
        // invalid too. If that were checked as well, both would warn and pull the focus to and
        // fro; exactly one message, for the first field, is expected.
        b->setFocus(Qt::TabFocusReason); // leaves one invalid field for another
        QTest::qWait(50);
        QCOMPARE(Prompts::loggedTexts(), QStringList({QString::fromUtf8("Mailadresse ist nicht gültig !")}));
        QVERIFY(a->hasFocus());

        // Switching to another window is not leaving the field.
        Prompts::clearLog();
        QWidget elsewhere;
        showActive(&elsewhere);
        QTest::qWait(20);
        QVERIFY(Prompts::log().isEmpty());
        showActive(form.get());
        // Back in the form, the first field has the focus again and is still invalid. Going to a
        // field without a check is a real leaving, so now one warning is due.
        c->setFocus(Qt::MouseFocusReason);
        QTest::qWait(20);
        QCOMPARE(Prompts::log().size(), 1);

        auto bad = newForm();
        // An unknown kind of check raises an error when the checks are installed, so a misspelled
        // property is not silently ignored.
        control<QLineEdit>(bad.get(), "X", "")->setProperty("inputCheck", "plz");
        QVERIFY_THROWS_EXCEPTION(Error, installFieldChecks(bad.get()));
    }

    // Runs one grid through a cursor move from either side, a pending edit, a new row, a filter
    // and deletions. The steps build on each other, so the row counts depend on what went before.
    void gridFollowsCursorAndDeletesOnConfirm()
    {
        for (const char* n : {"Asta", "Bello", "Cora"})
            sql("insert into MELDUNGEN (name, zahlung) values (?, 'N')", {QString::fromLatin1(n)});
        sql("update MELDUNGEN set zahlung = 'Y' where name = 'Bello'");
        auto ds = entries();
        QTableView view;
        view.setObjectName("DBGrid2");
        // Each entry gives the column, the title and the width, parted by "|". A "-" as the width
        // hides the column; the 250 is used as it stands.
        view.setProperty("dbGridColumns",
                         QStringList({"id|ID|-", "reihenfolge|Nr.|38", "name|Name Hund|250", "zahlung|Zahlung|0"}));
        DatasetModel* model = bindGrid(&view, ds.get());
        // Watches the model's signals for the rest of the test and fails it if rows are inserted
        // or removed without matching notices. This is the main reason to go through so many
        // operations on one model.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        ds->open();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Name Hund"));
        QVERIFY(view.isColumnHidden(0));
        QCOMPARE(view.columnWidth(2), 250);
        // Row 1 is Bello, the one row set to "Y", and column 3 is zahlung, so a Y/N column appears
        // as a tick and not as a letter.
        QCOMPARE(model->index(1, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
        QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view.currentIndex().row(), 0);

        ds->last();
        QCOMPARE(view.currentIndex().row(), 2);

        // Choosing a row stores what was typed into the current one.
        view.resize(600, 300);
        showActive(&view);
        ds->setValue("name", "Cora II");
        // The grid shows the changed name before it is stored, because the model reads from the
        // dataset and not from the file.
        QCOMPARE(model->index(2, 2).data().toString(), QString("Cora II"));
        const QRect r = view.visualRect(model->index(0, 2));
        // An item view receives its mouse events on the viewport, and the rectangle is in viewport
        // coordinates. The view has to be shown by now, or the rectangle has no meaning.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(sqlValue("select name from MELDUNGEN where id = 3").toString(), QString("Cora II"));

        // Inserting, dropping an untouched new row, filtering and refreshing keep the model sound.
        ds->insert();
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(model->rowCount(), 4);
        // The new row stood at 0 and next() aims at 1. Nobody touched the new row, so it is
        // dropped and the row aimed at slides to 0, which is where the view must follow.
        ds->next();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(view.currentIndex().row(), 0);
        // Fits only "Cora II", the name stored by the click above.
        ds->setFilter("name", "C*");
        QCOMPARE(model->rowCount(), 1);
        ds->clearFilter();
        ds->refresh();

        // Ctrl+Delete asks first; Cancel keeps the row, OK deletes it.
        view.setFocus();
        m_answer = false;
        QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::ConfirmDelete);
        QCOMPARE(Prompts::log().first().text, QString("Delete record?"));
        QCOMPARE(model->rowCount(), 3);
        m_answer = true;
        QTest::keyClick(&view, Qt::Key_Delete); // without Ctrl nothing happens
        QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier);
        // One prompt from the refused deletion and one from the confirmed one. A third would mean
        // that plain Delete had asked too.
        QCOMPARE(Prompts::log().size(), 2);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN").toInt(), 2);
        QCOMPARE(view.currentIndex().row(), ds->currentRow());
        ds->close();
        QCOMPARE(model->rowCount(), 0);

        QTableView wrong;
        wrong.setObjectName("DBGrid9");
        wrong.setProperty("dbGridColumns", QStringList({"nummer|Nr.|38"}));
        // The dataset is closed, yet the missing column is found. The second definition fails for
        // another reason: it has two parts instead of three.
        QVERIFY_THROWS_EXCEPTION(Error, bindGrid(&wrong, ds.get()));
        wrong.setProperty("dbGridColumns", QStringList({"name|Name"}));
        QVERIFY_THROWS_EXCEPTION(Error, bindGrid(&wrong, ds.get()));
    }

    // Compares the complete set of enabled buttons after each step, so a button that is wrongly on
    // is noticed as well as one that is wrongly off.
    void navigatorFollowsStateAndShowsErrors()
    {
        sql("insert into MELDUNGEN (name) values ('Asta')");
        sql("insert into MELDUNGEN (name) values ('Bello')");
        auto ds = entries();
        DbNavigator nav;
        auto button = [&](const char* name) { return nav.findChild<QToolButton*>(QString::fromLatin1(name)); };
        // enabled() lists the buttons in this order, so the expected lists below have to keep to
        // it.
        const QStringList names{"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
        auto enabled = [&] {
            QStringList on;
            for (const QString& n : names)
                if (button(qPrintable(n))->isEnabled())
                    on << n;
            return on;
        };
        for (const QString& n : names) {
            QVERIFY(button(qPrintable(n)));
            QVERIFY(!button(qPrintable(n))->toolTip().isEmpty());
            // A button that took the focus would pull it out of the field being edited, and with
            // that set off the check on leaving it.
            QCOMPARE(button(qPrintable(n))->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(button("nbNext")->toolTip(), QString::fromUtf8("Nächster Datensatz"));

        nav.setDataset(ds.get());
        QCOMPARE(enabled(), QStringList());
        ds->open();
        // The cursor is on the first of two rows, so there is nothing to go back to; without an
        // edit there is nothing to post or cancel.
        QCOMPARE(enabled(), QStringList({"nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbRefresh"}));
        button("nbLast")->click();
        QCOMPARE(ds->currentRow(), 1);
        QCOMPARE(enabled(), QStringList({"nbFirst", "nbPrior", "nbInsert", "nbDelete", "nbEdit", "nbRefresh"}));
        button("nbEdit")->click();
        // During an edit, post and cancel are on while edit and refresh are off. Moving stays
        // possible because a move stores the changes first.
        QCOMPARE(enabled(), QStringList({"nbFirst", "nbPrior", "nbInsert", "nbDelete", "nbPost", "nbCancel"}));
        ds->setValue("name", "Bello II");
        button("nbPost")->click();
        QCOMPARE(sqlValue("select name from MELDUNGEN where id = 2").toString(), QString("Bello II"));

        m_answer = false;
        button("nbDelete")->click();
        QCOMPARE(Prompts::log().last().kind, PromptRequest::Kind::ConfirmDelete);
        QCOMPARE(ds->recordCount(), 2);
        m_answer = true;
        // The same click as before, now confirmed: the current row, Bello II, goes from the
        // dataset and from the table.
        button("nbDelete")->click();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN").toInt(), 1);

        button("nbInsert")->click();
        QCOMPARE(ds->state(), Dataset::State::Insert);
        button("nbCancel")->click();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->recordCount(), 1);

        // A failing action shows its message; the dataset keeps the edit and stays usable.
        Prompts::clearLog();
        ds->setValue("name", "Asta II");
        // Drops the table behind the dataset's back, so that the UPDATE of the next post is bound
        // to fail.
        ds->exec("drop table MELDUNGEN");
        button("nbPost")->click();
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::Error);
        QVERIFY2(Prompts::log().first().text.contains("no such table"), qPrintable(Prompts::log().first().text));
        QCOMPARE(ds->state(), Dataset::State::Edit);
        // The table is gone, so the old name can only come from what the dataset kept in memory.
        button("nbCancel")->click();
        QCOMPARE(ds->text("name"), QString("Asta"));

        Dataset readOnly;
        readOnly.setSql("Select * from VERSION");
        readOnly.open();
        nav.setDataset(&readOnly);
        // Without a table to write to, the buttons that change data are off. Switching the
        // navigator to another dataset must refresh the buttons at once.
        QCOMPARE(enabled(), QStringList({"nbRefresh"}));
    }
};

// Widgets need a QApplication, which this macro creates. The .moc include has to come after the
// class, because it holds the meta-object code of a class defined in a .cpp file.
QTEST_MAIN(TestDataBinding)
#include "test_databinding.moc"
