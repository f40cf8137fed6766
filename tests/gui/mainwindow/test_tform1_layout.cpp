/*
 * Compares the designed layout of the main window and of the three master data windows with tables
 * of expected values. The main layout is built once into a plain QMainWindow without a database,
 * and the tests find its controls by object name and only read them, so their order does not
 * matter. Bindings are read from dynamic properties (dbSource, dbColumn, inputCheck,
 * dbGridColumns) and checked twice, against the expected tables and against the store schema. A
 * renamed control, a moved page or a column missing from the schema therefore fails here. The
 * master data windows are created anew for each data row.
 */
#include "mainwindow/tform1ui.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformmeldestellen.h"
#include "masterdata/tformrichter.h"
#include "store/schema.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The layout names query objects as sources while the schema is looked up by table name; this
// translates between the two. A source other than these two gives a null string.
QString tableOfSource(const QString& source)
{
    if (source == u"ZQuery1"_s)
        return u"PRUEFUNGEN"_s;
    if (source == u"ZQuery3"_s)
        return u"MELDUNGEN"_s;
    return {};
}

// The source is the query object named in the layout, and an empty check means that the control
// has no leave check.
struct Binding
{
    QString source;
    QString column;
    QString check;
};

// Every bound control of the window with its source, column and leave check.
QMap<QString, Binding> expectedBindings()
{
    // Keyed by control, so a control has exactly one binding, while a column may have several
    // controls: DBEdit80 and DBComboBox1 both hold pruefungart. Inserting a name a second time
    // would silently replace the first binding, so each control must be listed once.
    QMap<QString, Binding> b;
    // The two helpers differ only in the source they set: exam for columns of the exam, entry for
    // columns of its entries. Leaving out the third argument states that there is no leave check,
    // and bindings() compares that too.
    const auto exam = [&](const QString& name, const QString& column, const QString& check = {}) {
        b.insert(name, {u"ZQuery1"_s, column, check});
    };
    const auto entry = [&](const QString& name, const QString& column, const QString& check = {}) {
        b.insert(name, {u"ZQuery3"_s, column, check});
    };
    const auto edit = [](int n) { return u"DBEdit"_s + QString::number(n); };

    exam(edit(61), u"pruefung"_s);
    exam(edit(62), u"datum"_s, u"date"_s);
    exam(edit(63), u"port"_s);
    exam(edit(64), u"puhrzeit"_s);
    exam(edit(65), u"plongitude"_s);
    exam(edit(66), u"platitude"_s);
    exam(edit(80), u"pruefungart"_s);
    exam(edit(81), u"id"_s);
    exam(u"DBComboBox1"_s, u"pruefungart"_s);
    // The picture is a label and still carries a binding like the input fields, so it belongs in
    // this table.
    exam(u"DBImage1"_s, u"karte"_s);

    // Judge slots: controls in caption order Anrede, Name, ... Richternummer.
    const QStringList suffixes{u"anrede"_s, u"name"_s,  u"vorname"_s, u"strasse"_s, u"plz"_s,    u"ort"_s,
                               u"telefon"_s, u"email"_s, u"bank"_s,    u"iban"_s,    u"verein"_s, u"richternr"_s};
    // edits runs parallel to suffixes, and 0 in wsEdit means that the slot has no field for a WS
    // number.
    struct JudgeSlot
    {
        QString prefix;
        QList<int> edits;
        int wsEdit;
    };
    // The order within a row matters because position i of the edits belongs to suffix i. Slot pl
    // starts with 8 since its "anrede" is DBEdit8 while its "name" is DBEdit1; from position 8 on
    // the numbers are regular again, so "bank" is DBEdit9 and "iban" DBEdit10.
    const JudgeSlot judgeSlots[] = {
        {u"pl"_s, {8, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}, 0},
        {u"ro"_s, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, 68},
        {u"r2"_s, {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}, 69},
        {u"r3"_s, {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}, 0},
        {u"ra"_s, {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}, 67},
    };
    for (const auto& slot : judgeSlots) {
        for (qsizetype i = 0; i < suffixes.size(); ++i) {
            QString column = slot.prefix + suffixes[i];
            // The one column that does not follow the pattern of prefix and suffix: the other four
            // slots end in "richternr".
            if (column == u"r2richternr"_s)
                column = u"r2richternummer"_s;
            // Only the mail address and the IBAN are checked on leaving. For slot ro that is
            // position 7, DBEdit20 with roemail, and position 9, DBEdit22 with roiban.
            const QString check = suffixes[i] == u"email"_s ? u"email"_s
                                  : suffixes[i] == u"iban"_s ? u"iban"_s
                                                             : QString();
            exam(edit(slot.edits[i]), column, check);
        }
        // Applies to ro, r2 and ra, giving for example DBEdit68 with rownsr's slot prefix and the
        // ending "wsnr".
        if (slot.wsEdit)
            exam(edit(slot.wsEdit), slot.prefix + u"wsnr"_s);
    }

    const QStringList office{u"manrede"_s,   u"mname"_s, u"mvorname"_s, u"mstrasse"_s, u"mplz"_s,
                             u"mort"_s,      u"mtelefon"_s, u"memail"_s,  u"mbank"_s,    u"miban"_s};
    // The office fields are numbered without gaps from DBEdit70. Position 7 is DBEdit77 with
    // memail and position 9 is DBEdit79 with miban, the two that have a check.
    for (qsizetype i = 0; i < office.size(); ++i)
        exam(edit(70 + int(i)), office[i], i == 7 ? u"email"_s : i == 9 ? u"iban"_s : QString());

    entry(edit(83), u"name"_s);
    entry(edit(84), u"zbnr"_s);
    entry(edit(85), u"verein"_s);
    entry(edit(86), u"wtag"_s);
    entry(edit(87), u"chip"_s);
    entry(edit(88), u"mutter"_s);
    entry(edit(89), u"vater"_s);
    entry(edit(90), u"rh"_s);
    // The column rh has two controls, this combo box and DBEdit90, which is hidden at the start.
    entry(u"DBComboBox2"_s, u"rh"_s);
    entry(u"DBCheckBox4"_s, u"zahlung"_s);
    entry(edit(117), u"betragdatum"_s);
    const QStringList person{u"anrede"_s, u"name"_s, u"vorname"_s, u"strasse"_s,
                             u"plz"_s,    u"ort"_s,  u"telefon"_s, u"email"_s};
    // Owner and handler have the same eight fields, told apart by the prefixes b and f. The owner
    // takes DBEdit91 to DBEdit98 and the handler DBEdit99 to DBEdit106, so the mail addresses at
    // position 7 are DBEdit98 and DBEdit106.
    for (qsizetype i = 0; i < person.size(); ++i) {
        const QString check = i == 7 ? u"email"_s : QString();
        entry(edit(91 + int(i)), u"b"_s + person[i], check);
        entry(edit(99 + int(i)), u"f"_s + person[i], check);
    }
    entry(u"DBCheckBox1"_s, u"wieeigentuemer"_s);

    entry(u"DBComboBox3"_s, u"reihenfolge"_s);
    // From here on columns of the exam and of its entries alternate, as both kinds appear among
    // the results. Choosing the wrong helper would make the source differ in bindings().
    exam(edit(107), u"gemeldet"_s);
    exam(edit(108), u"erschienen"_s);
    exam(edit(109), u"durchgeprueft"_s);
    exam(edit(110), u"bestanden"_s);
    exam(edit(111), u"revier"_s);
    exam(edit(112), u"wasser"_s);
    exam(edit(113), u"witterung"_s);
    exam(edit(115), u"vorkommnisse"_s);
    exam(u"DBComboBox4"_s, u"wildbesatz"_s);
    exam(u"DBCheckBox9"_s, u"zposp"_s);
    entry(u"DBComboBox5"_s, u"preis"_s);
    entry(edit(119), u"punkte"_s);
    entry(u"DBComboBox6"_s, u"laut"_s);
    entry(u"DBCheckBox10"_s, u"wtbestanden"_s);
    entry(edit(120), u"wttermin"_s);
    entry(u"DBComboBox7"_s, u"fw"_s);
    entry(edit(121), u"wh"_s);
    entry(edit(122), u"bu"_s);
    entry(edit(123), u"haar"_s);
    entry(edit(124), u"gebiss"_s);

    exam(u"DBMemo1"_s, u"mitteilung"_s);
    // DBCheckBox2 and DBCheckBox5 have the same caption, as have DBCheckBox3 and DBCheckBox6. Only
    // the bound column tells them apart, so swapping two of them would be noticed here and not in
    // controls().
    exam(u"DBCheckBox2"_s, u"tmailzpo"_s);
    exam(u"DBCheckBox3"_s, u"tmailfci"_s);
    exam(u"DBMemo2"_s, u"tmailtext"_s);
    exam(edit(114), u"tmaildate"_s);
    exam(u"DBCheckBox5"_s, u"rmailzpo"_s);
    exam(u"DBCheckBox6"_s, u"rmailfci"_s);
    exam(u"DBCheckBox8"_s, u"rmailpo"_s);
    exam(u"DBCheckBox7"_s, u"rmailpl"_s);
    exam(u"DBMemo3"_s, u"rmailtext"_s);
    exam(edit(118), u"rmaildate"_s);
    return b;
}

} // namespace

// One form serves all tests of the class, so a test must not change it: a page switched or a field
// hidden by one would be seen by the next.
class TestTForm1Layout final : public QObject
{
    Q_OBJECT

private:
    // The layout as designed, without the start-up of the real window (database, window state).
    std::unique_ptr<QMainWindow> m_form;
    std::unique_ptr<Ui::TForm1> m_ui;

    // Searches the whole tree below the form and gives null if no control has that name and type.
    // The form itself is not among its own children and cannot be found this way.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return m_form->findChild<T*>(name);
    }

private slots:
    void initTestCase()
    {
        // Built once for the whole run and never shown, so the tests see the designed state
        // without the effects of showing a window.
        m_form = std::make_unique<QMainWindow>();
        m_ui = std::make_unique<Ui::TForm1>();
        m_ui->setupUi(m_form.get());
    }
    void cleanupTestCase()
    {
        // The form owns the controls, and deleting it deletes them.
        m_form.reset();
        m_ui.reset();
    }

    // One row for each control, so a failure names the control and the remaining ones are still
    // checked.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption"); // text, tab title or menu title; "*" = not checked

        // The object name is also the name of the data row. The pointer into the temporary byte
        // array is enough because newRow copies the name before the statement ends.
        const auto row = [](const QString& name, const char* cls, const QString& caption) {
            QTest::newRow(name.toUtf8().constData()) << name << QString::fromLatin1(cls) << caption;
        };
        // For the form itself the second column is compared with its object name, see controls().
        row(u"TForm1"_s, "TForm1", u"Prüfungen QENTA"_s);
        row(u"DBGrid1"_s, "QTableView", u"*"_s);
        row(u"DBGrid2"_s, "QTableView", u"*"_s);
        row(u"DBNavigator1"_s, "DbNavigator", u"*"_s);
        row(u"DBNavigator2"_s, "DbNavigator", u"*"_s);
        row(u"MapView1"_s, "MapView", u"*"_s);
        row(u"DBImage1"_s, "QLabel", u""_s);
        row(u"Panel2"_s, "QFrame", u"*"_s);
        row(u"Panel3"_s, "QFrame", u"*"_s);
        row(u"StatusBar1"_s, "QStatusBar", u"*"_s);
        row(u"MainMenu1"_s, "QMenuBar", u"*"_s);
        for (int i = 1; i <= 5; ++i)
            row(u"PageControl"_s + QString::number(i), "QTabWidget", u"*"_s);
        for (int i = 1; i <= 3; ++i)
            row(u"DBMemo"_s + QString::number(i), "QPlainTextEdit", u"*"_s);
        row(u"Edit1"_s, "QLineEdit", u"*"_s);
        row(u"Edit2"_s, "QLineEdit", u"*"_s);
        row(u"ComboBox1"_s, "QComboBox", u"*"_s);
        row(u"DBLookupComboBox1"_s, "QComboBox", u"*"_s);

        // Ordered by the number in the object name and not by the position on screen: TabSheet9 is
        // the fourth tab of PageControl1. The place in this list gives the number, so a title put
        // in the middle would shift the ones after it.
        const QStringList pages{u"Daten Prüfung"_s,
                                u"Richter"_s,
                                u"Meldestelle"_s,
                                u"Prüfungsleitung"_s,
                                u"Richterobmann / WS-1 / ZR"_s,
                                u"Richter 2 / WS - 2"_s,
                                u"Richter 3"_s,
                                u"Richteranwärter / WSA"_s,
                                u"Meldungen / Ergebnis"_s,
                                u"Hundedaten"_s,
                                u"Eigentümer"_s,
                                u"Hundeführer"_s,
                                u"Prüfungsergebnis"_s,
                                u"Einladung Text"_s,
                                u"Ergebnis Prüfung"_s,
                                u"Mailversand"_s,
                                u"Teilnehmer"_s,
                                u"Richtergruppe"_s,
                                u"Ergebnis WT"_s,
                                u"Ergebnis ZS"_s};
        for (qsizetype i = 0; i < pages.size(); ++i)
            row(u"TabSheet"_s + QString::number(i + 1), "QWidget", pages[i]);

        // The place in the list gives the number here too: position 0 is Button1 and position 10,
        // "Karte übernehmen", is Button11. Several captions repeat, so a swap of two "Auswahl"
        // buttons would not be noticed here.
        const QStringList buttons{u"Auswahl"_s,
                                  u"Auswahl"_s,
                                  u"Auswahl"_s,
                                  u"Auswahl"_s,
                                  u"Auswahl"_s,
                                  u"Löschen"_s,
                                  u"Löschen"_s,
                                  u"Löschen"_s,
                                  u"Löschen"_s,
                                  u"Löschen"_s,
                                  u"Karte übernehmen"_s,
                                  u"Löschen"_s,
                                  u"Auswahl"_s,
                                  u"Einladung als PDF öffnen"_s,
                                  u"Auswahl"_s,
                                  u"Einladung erstellen und Druckvorschau"_s,
                                  u"Mail versenden"_s,
                                  u"Testmail senden"_s,
                                  u"Mail versenden"_s,
                                  u"Testmail senden"_s,
                                  u"+"_s,
                                  u"-"_s,
                                  u"Datei wählen"_s,
                                  u"Datei wählen"_s,
                                  u"EDV-Bericht"_s,
                                  u"Aktuelle Prüfung kopieren (ohne Meldungen)"_s};
        for (qsizetype i = 0; i < buttons.size(); ++i)
            row(u"Button"_s + QString::number(i + 1), "QPushButton", buttons[i]);

        // The first five follow the order of the judge slots, the sixth is the registration
        // office.
        const QStringList indicators{u"Prüfungsleitung"_s, u"Richterobmann / WS-1 / ZR"_s,
                                     u"Richter 2 / WS-2"_s, u"Richter 3"_s,
                                     u"Richteranwärter / WSA"_s, u"Meldestelle"_s,
                                     u"Püfungsort"_s,       u"Uhrzeit"_s,
                                     u"Einladung erstellt"_s};
        for (qsizetype i = 0; i < indicators.size(); ++i)
            row(u"CheckBox"_s + QString::number(i + 1), "QCheckBox", indicators[i]);

        // The captions must match character by character, including the missing blank or colon of
        // single labels further down.
        const QStringList dbChecks{u"wie Eigentümer"_s,        u"Anhang Zuchtschauordnung"_s,
                                   u"Anhang FCI Standard"_s,   u"Zahlung Meldegebühr"_s,
                                   u"Anhang Zuchtschauordnung"_s, u"Anhang FCI Standard"_s,
                                   u"Hinweis Prüfungsleitung"_s, u"Prüfungsordnung"_s,
                                   u"ZP ohne Spur"_s,          u"bestanden"_s};
        for (qsizetype i = 0; i < dbChecks.size(); ++i)
            row(u"DBCheckBox"_s + QString::number(i + 1), "QCheckBox", dbChecks[i]);

        row(u"Label107"_s, "QLabel", u"Reisekostenabrechnung wird immer mitgeschickt !"_s);
        row(u"Label118"_s, "QLabel", u"Text E-Mail :"_s);
        // Only the existence and type of this label are checked here; that it starts hidden and
        // bold is checked in hiddenAtStart and mapTabDetails.
        row(u"Label119"_s, "QLabel", u"*"_s);
        row(u"Label121"_s, "QLabel", u"Auswahl Mailempfänger :"_s);
        row(u"Label122"_s, "QLabel", u"Text E-Mail :"_s);
        row(u"Label123"_s, "QLabel", u"*"_s);
        row(u"Label124"_s, "QLabel", u"Auswahl Mailempfänger :"_s);
        row(u"Label125"_s, "QLabel", u"Zensurentafel wird mitgeschickt (JP, BP, ZP, GP)"_s);
        row(u"Label126"_s, "QLabel", u"Zusätzlicher Anhang (optional):"_s);
        row(u"Label127"_s, "QLabel", u"Zusätzlicher Anhang (optional):"_s);

        // Field captions beside their controls.
        row(u"lblDBEdit61"_s, "QLabel", u"Prüfung :"_s);
        // These labels are named "lbl" plus the name of the control they describe. A selection of
        // them is checked, not the label of each control.
        row(u"lblDBEdit62"_s, "QLabel", u"Datum :"_s);
        row(u"lblDBComboBox1"_s, "QLabel", u"Prüfung - Typ :"_s);
        row(u"lblDBEdit63"_s, "QLabel", u"Prüfungsort :"_s);
        row(u"lblDBEdit64"_s, "QLabel", u"Uhrzeit :"_s);
        row(u"lblDBEdit66"_s, "QLabel", u"Koordinaten Lat.:"_s);
        row(u"lblDBEdit65"_s, "QLabel", u"Koordinaten Long.:"_s);
        row(u"lblDBImage1"_s, "QLabel", u"Karte für Einladung :"_s);
        row(u"lblMapView1"_s, "QLabel", u"Karte nach Koordinaten :"_s);
        row(u"lblDBEdit12"_s, "QLabel", u"Richternummer :"_s);
        row(u"lblDBEdit68"_s, "QLabel", u"WS-Nummer :"_s);
        row(u"lblDBEdit77"_s, "QLabel", u"E-Mail Adresse :"_s);
        row(u"lblDBEdit84"_s, "QLabel", u"ZB-Nr.:"_s);
        row(u"lblDBComboBox2"_s, "QLabel", u"R/H :"_s);
        row(u"lblDBEdit87"_s, "QLabel", u"Chipnr.:"_s);
        row(u"lblDBEdit117"_s, "QLabel", u"Betrag und Datum :"_s);
        row(u"lblDBEdit98"_s, "QLabel", u"E-Mail :"_s);
        row(u"lblDBEdit105"_s, "QLabel", u"Telefon :"_s);
        row(u"lblDBComboBox3"_s, "QLabel", u"Reihenfolge Sortierung :"_s);
        row(u"lblDBEdit109"_s, "QLabel", u"durchgeprüft :"_s);
        row(u"lblDBEdit115"_s, "QLabel", u"besondere Vorkommnisse :"_s);
        row(u"lblDBComboBox4"_s, "QLabel", u"Wildbesatz : Hase :"_s);
        row(u"lblDBComboBox5"_s, "QLabel", u"Preis:"_s);
        row(u"lblDBEdit120"_s, "QLabel", u"zurückgestellt bis:"_s);
        row(u"lblDBComboBox7"_s, "QLabel", u"Formwert:"_s);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, caption);

        // findChild looks only at descendants, so the form has to be taken directly.
        QWidget* w = name == u"TForm1"_s ? m_form.get() : find(name);
        QVERIFY2(w, qPrintable(name));
        // In this test the form is a plain QMainWindow, whose class name would say nothing about
        // the layout; its object name is compared instead.
        QCOMPARE(w == m_form.get() ? w->objectName() : QString::fromLatin1(w->metaObject()->className()), className);
        // "*" ends the check after existence and class.
        if (caption == u"*"_s)
            return;
        // QTabWidget keeps its pages in an internal stack, so a page's tab widget is its
        // grandparent, and the title belongs to the tab and not to the page. A control on a page
        // has the page and the stack above it, so it does not match here and goes on to the
        // branches below. The inner test covers the form, which has no parent.
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            QCOMPARE(tabs->tabText(tabs->indexOf(w)), caption);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(button->text(), caption);
        else if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), caption);
        else
            QCOMPARE(w->windowTitle(), caption);
    }

    void menus()
    {
        auto* bar = find<QMenuBar>(u"MainMenu1"_s);
        QVERIFY(bar);
        // QMainWindow::menuBar() creates an empty bar if none has been set, so the comparison
        // shows that the designed one is really installed.
        QCOMPARE(m_form->menuBar(), bar);

        // Each item is written as object name, a bar and the text. Both matter: the name ties the
        // item to the code, the text is what the user sees.
        const QList<std::pair<QString, QStringList>> expected{
            {u"Datei"_s, {u"MenuItem10|Einstellungen"_s, u"MenuItemImportEntries|Meldungen importieren …"_s,
                          u"MenuItemExportEntries|Meldungen und Ergebnisse exportieren …"_s, u"MenuItem2|Beenden"_s}},
            {u"Stammdaten"_s, {u"MenuItem7|Richter"_s, u"MenuItem8|Hunde"_s, u"MenuItem9|Meldestellen"_s}},
            {u"Hilfe"_s, {u"MenuItem4|Anleitung"_s, u"MenuItem5|Info"_s, u"MenuItem11|Update"_s}},
        };
        const QList<QAction*> top = bar->actions();
        QCOMPARE(top.size(), expected.size());
        for (qsizetype i = 0; i < top.size(); ++i) {
            QCOMPARE(top[i]->text(), expected[i].first);
            QStringList items;
            const QList<QAction*> actions = top[i]->menu()->actions();
            // Takes the actions in menu order, so a moved item fails as well as a renamed one. A
            // separator would appear as an extra item.
            for (const QAction* a : actions)
                items << a->objectName() + u'|' + a->text();
            QCOMPARE(items, expected[i].second);
            // "Update" is part of the menu but designed as hidden; the other items have to be
            // visible.
            for (const QAction* a : actions)
                QCOMPARE(a->isVisible(), a->objectName() != u"MenuItem11"_s);
        }
    }

    void pageOrder_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("pages");
        // The order of the tabs does not follow the numbers in the names: the fourth page here is
        // TabSheet9, followed by TabSheet14 and TabSheet16.
        QTest::newRow("PageControl1") << u"PageControl1"_s
                                      << QStringList{u"TabSheet1"_s, u"TabSheet2"_s,  u"TabSheet3"_s,
                                                     u"TabSheet9"_s, u"TabSheet14"_s, u"TabSheet16"_s};
        QTest::newRow("PageControl2") << u"PageControl2"_s
                                      << QStringList{u"TabSheet4"_s, u"TabSheet5"_s, u"TabSheet6"_s,
                                                     u"TabSheet7"_s, u"TabSheet8"_s};
        QTest::newRow("PageControl3") << u"PageControl3"_s
                                      << QStringList{u"TabSheet10"_s, u"TabSheet11"_s, u"TabSheet12"_s,
                                                     u"TabSheet13"_s};
        QTest::newRow("PageControl4") << u"PageControl4"_s
                                      << QStringList{u"TabSheet15"_s, u"TabSheet19"_s, u"TabSheet20"_s};
        // TabSheetBestaetigung has no number and is therefore not in the page list of
        // controls_data; its place in the tab order is checked here.
        QTest::newRow("PageControl5") << u"PageControl5"_s
                                      << QStringList{u"TabSheet17"_s, u"TabSheet18"_s, u"TabSheetBestaetigung"_s};
    }

    void pageOrder()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, pages);
        auto* tabs = find<QTabWidget>(control);
        QVERIFY(tabs);
        // Compares the complete list, so a missing, additional or moved page fails.
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->widget(i)->objectName();
        QCOMPARE(names, pages);
        // A form file stores the tab that was in front when it was last saved, so editing the
        // layout can easily change the page shown first.
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void bindings()
    {
        // The comparison runs in both directions: the first loop finds bindings that are not
        // expected or differ, the second finds expected ones that no control carries.
        const QMap<QString, Binding> expected = expectedBindings();
        QSet<QString> seen;
        const QList<QWidget*> all = m_form->findChildren<QWidget*>();
        for (const QWidget* w : all) {
            // A dynamic property that was never set gives an invalid QVariant, which is how
            // labels, buttons and other unbound controls are passed over.
            const QVariant column = w->property("dbColumn");
            if (!column.isValid())
                continue;
            const QString name = w->objectName();
            QVERIFY2(expected.contains(name), qPrintable(u"unexpected binding on "_s + name));
            const Binding& b = expected[name];
            QCOMPARE(w->property("dbSource").toString(), b.source);
            QCOMPARE(column.toString(), b.column);
            // A control without a leave check has no such property, which reads as an empty text
            // and so equals the default in Binding.
            QCOMPARE(w->property("inputCheck").toString(), b.check);

            // Checks the expected column against the schema as well, because layout and table of
            // expectations could agree on a column that does not exist. The pointer is tested
            // first, since the lookup may find no table.
            const auto* table = qenta::store::table(tableOfSource(b.source));
            QVERIFY2(table && table->column(b.column), qPrintable(name + u" -> "_s + b.column));
            // The binder takes the limit from the schema; a limit in the layout would hide a mismatch.
            if (auto* edit = qobject_cast<const QLineEdit*>(w))
                QCOMPARE(edit->maxLength(), QLineEdit().maxLength());
            seen.insert(name);
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(seen.contains(it.key()), qPrintable(u"not bound: "_s + it.key()));

        // Unbound on purpose: window state only.
        for (const auto& name : {u"Edit1"_s, u"Edit2"_s, u"ComboBox1"_s, u"DBLookupComboBox1"_s})
            QVERIFY(!find(name)->property("dbColumn").isValid());
        // The navigators belong to a whole query and have no column, so the loop above passes them
        // over and their source is checked here.
        QCOMPARE(find(u"DBNavigator1"_s)->property("dbSource").toString(), u"ZQuery1"_s);
        QCOMPARE(find(u"DBNavigator2"_s)->property("dbSource").toString(), u"ZQuery3"_s);
    }

    // A field is wide enough for the text its column holds: up to 50 characters all of them
    // ("Prüfungsort :" holds 50), longer columns at least 40 (their fields grow with the window).
    void fieldWidths()
    {
        // An ordinary mixed text serves as the measure, because a row of wide or narrow letters
        // would demand too much or too little.
        const QString sample = u"Hundesportverein Musterstadt-Großenhausen e.V. Nord 1234"_s;
        // left(50) of a shorter text would give fewer characters without notice and make the check
        // weaker.
        QVERIFY(sample.size() >= 50);
        const QList<QLineEdit*> edits = m_form->findChildren<QLineEdit*>();
        int checked = 0;
        for (const QLineEdit* edit : edits) {
            const QString column = edit->property("dbColumn").toString();
            // Hidden fields need no width. isHidden() is used because the form is never shown:
            // isVisible() would be false for every field, while isHidden() is true only for those
            // hidden themselves.
            if (column.isEmpty() || edit->isHidden())
                continue;
            const int limit = qenta::store::columnWidth(tableOfSource(edit->property("dbSource").toString()), column);
            // A width of 0 or less would make the required width meaningless, so it counts as an
            // error in the binding or the schema.
            QVERIFY2(limit > 0, qPrintable(edit->objectName()));
            // Examples: a limit of 10 asks for 10 characters, a limit of 80 for 50, and a limit of
            // 255 for 40.
            const int chars = limit <= 100 ? std::min(limit, 50) : 40;
            // Measured with the field's own font, since a field set in bold needs more room for
            // the same text.
            const int needed = edit->fontMetrics().horizontalAdvance(sample.left(chars)) + 8; // frame and margins
            // The minimum width counts because it is what the layout still grants when the window
            // is small.
            QVERIFY2(edit->minimumWidth() >= needed,
                     qPrintable(u"%1 (%2): %3 < %4"_s.arg(edit->objectName(), column).arg(edit->minimumWidth()).arg(needed)));
            ++checked;
        }
        // Shows that the loop really measured fields; if the property were renamed, each field
        // would be skipped and the test would pass without checking anything.
        QVERIFY(checked > 100);
        // Asks for 50 characters whatever the schema says, so a smaller limit for this column
        // would not lower the demand.
        QVERIFY(find(u"DBEdit63"_s)->minimumWidth() >= find(u"DBEdit63"_s)->fontMetrics().horizontalAdvance(sample.left(50)) + 8);
    }

    void comboItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        // In an editable box other texts than the offered ones can be typed; the others allow only
        // a choice from the list.
        QTest::addColumn<bool>("editable");
        QTest::newRow("exam type") << u"DBComboBox1"_s
                                   << QStringList{u"JP"_s, u"BP"_s, u"ZP"_s, u"GP"_s, u"WT"_s, u"ZS"_s,
                                                  u"SJG"_s, u"VStP"_s}
                                   << false;
        QTest::newRow("R/H") << u"DBComboBox2"_s << QStringList{u"R"_s, u"H"_s} << true;
        // An empty list means that the layout itself offers nothing. The same holds for ComboBox1
        // and DBLookupComboBox1 below.
        QTest::newRow("order") << u"DBComboBox3"_s << QStringList{} << true;
        QTest::newRow("wildbesatz") << u"DBComboBox4"_s
                                    << QStringList{u"sehr gut"_s, u"gut"_s, u"ausreichend"_s, u"keine / wenige"_s,
                                                   u"keine"_s}
                                    << true;
        QTest::newRow("preis") << u"DBComboBox5"_s
                               << QStringList{u"I"_s, u"II"_s, u"III"_s, u"--"_s, u"n.best."_s} << false;
        QTest::newRow("laut") << u"DBComboBox6"_s
                              << QStringList{u"spl"_s, u"sil"_s, u"fl"_s, u"Lt"_s, u"waidlaut"_s, u"stumm"_s,
                                             u"fragl."_s, u"--"_s}
                              << true;
        QTest::newRow("formwert") << u"DBComboBox7"_s
                                  << QStringList{u"V"_s, u"Sg"_s, u"G"_s, u"Ggd"_s, u"Disq"_s} << false;
        QTest::newRow("judge group") << u"ComboBox1"_s << QStringList{} << true;
        QTest::newRow("participants") << u"DBLookupComboBox1"_s << QStringList{} << false;
    }

    void comboItems()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(bool, editable);
        auto* box = find<QComboBox>(name);
        QVERIFY(box);
        QStringList actual;
        for (int i = 0; i < box->count(); ++i)
            actual << box->itemText(i);
        // The order counts too, as it is the order in which the choices are offered.
        QCOMPARE(actual, items);
        QCOMPARE(box->isEditable(), editable);
        // Qt selects the first item by itself when items are added to an empty box without a
        // placeholder, so the layout has to take that selection back.
        QCOMPARE(box->currentIndex(), -1); // an empty column must not show the first choice
        if (editable) // typing must not add the typed value to the offered list
            QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
    }

    void gridColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("columns");
        // Each entry has three parts separated by bars: the column, the heading and a third part
        // that is compared here only as text.
        QTest::newRow("exams") << u"DBGrid1"_s << u"ZQuery1"_s
                               << QStringList{u"id|ID|-"_s, u"pruefung|Prüfung|300"_s, u"datum|Datum|120"_s};
        QTest::newRow("entries") << u"DBGrid2"_s << u"ZQuery3"_s
                                 << QStringList{u"id|ID|-"_s,          u"reihenfolge|Nr.|38"_s,
                                                u"pruefung|Prüfung|-"_s, u"name|Name Hund|250"_s,
                                                u"rh|R / H|0"_s,       u"wtag|Wurftag|120"_s,
                                                u"verein|Verein|100"_s, u"zbnr|ZB-Nr.|120"_s,
                                                u"chip|Chip|162"_s,    u"zahlung|Zahlung|0"_s};
    }

    void gridColumns()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(QStringList, columns);
        auto* grid = find<QAbstractItemView>(name);
        QVERIFY(grid);
        QCOMPARE(grid->property("dbSource").toString(), source);
        const QStringList declared = grid->property("dbGridColumns").toStringList();
        QCOMPARE(declared, columns);
        const auto* table = qenta::store::table(tableOfSource(source));
        // The first part has to be a column of the table: "pruefung|Prüfung|300" is looked up as
        // "pruefung".
        for (const QString& entry : declared)
            QVERIFY2(table->column(entry.section(u'|', 0, 0)), qPrintable(entry));
        // The grid serves to choose a record: a click selects the whole row, and values are
        // changed in the bound fields, not in the grid.
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void hiddenAtStart()
    {
        // Two of these fields double a combo box that stays visible: DBEdit80 holds the same
        // column as DBComboBox1, and DBEdit90 the same as DBComboBox2.
        for (const auto& name : {u"DBEdit80"_s, u"DBEdit81"_s, u"DBEdit90"_s, u"DBEdit114"_s, u"DBEdit118"_s,
                                 u"PageControl3"_s, u"Label119"_s, u"Label123"_s})
            QVERIFY2(find(name)->isHidden(), qPrintable(name));
        // The counterpart shows that isHidden() distinguishes at all in a form that was never
        // shown.
        for (const auto& name : {u"PageControl1"_s, u"Panel3"_s, u"Button14"_s, u"MapView1"_s})
            QVERIFY2(!find(name)->isHidden(), qPrintable(name));
    }

    void indicatorsAreReadOnly()
    {
        // NoFocus alone keeps only the keyboard away, as a QCheckBox can still be clicked with the
        // mouse; the property that marks the box as an indicator is therefore checked too.
        for (int i = 1; i <= 9; ++i) {
            QWidget* box = find(u"CheckBox"_s + QString::number(i));
            QCOMPARE(box->focusPolicy(), Qt::NoFocus);
            QVERIFY(box->property("readOnlyIndicator").toBool());
            QCOMPARE(box->parentWidget(), find(u"Panel2"_s));
        }
        // DBEdit106 is the handler's mail address and DBCheckBox1 is "wie Eigentümer". The check
        // box must stay outside the panel, so that hiding or disabling the panel as a whole does
        // not take the check box with it.
        QVERIFY(find(u"Panel3"_s)->isAncestorOf(find(u"DBEdit106"_s)));
        QVERIFY(!find(u"Panel3"_s)->isAncestorOf(find(u"DBCheckBox1"_s)));
    }

    // The map page as designed: picture, zoom buttons and map at their designed sizes where the
    // window has room (they shrink on smaller screens, see test_screens).
    void mapTabGeometry_data()
    {
        // These sizes are upper limits and not fixed sizes, see the comparison below.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("designed");
        QTest::newRow("map") << u"MapView1"_s << QSize(416, 390);
        QTest::newRow("zoom in") << u"Button21"_s << QSize(34, 31);
        QTest::newRow("zoom out") << u"Button22"_s << QSize(34, 31);
        QTest::newRow("picture") << u"DBImage1"_s << QSize(424, 390);
    }

    void mapTabGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QSize, designed);
        QWidget* w = find(name);
        QVERIFY(find(u"TabSheet1"_s)->isAncestorOf(w));
        // The designed size is set as the maximum, so the controls do not grow with the window.
        // The minimum may be smaller, which leaves them room to shrink.
        QCOMPARE(w->maximumSize(), designed);
        QVERIFY(w->minimumWidth() <= designed.width() && w->minimumHeight() <= designed.height());
    }

    void mapTabDetails()
    {
        // Asks for an ancestor and not for the direct parent, so the controls may be regrouped
        // within the page.
        for (const auto& name : {u"DBEdit66"_s, u"DBEdit65"_s, u"Button11"_s})
            QVERIFY(find(u"TabSheet1"_s)->isAncestorOf(find(name)));
        QCOMPARE(find(u"Button11"_s)->minimumSize(), QSize(181, 31));
        // Without scaled contents the label would show a picture larger than itself cut off
        // instead of fitted.
        QVERIFY(find<QLabel>(u"DBImage1"_s)->hasScaledContents());
        QCOMPARE(find(u"MapView1"_s)->toolTip(), u"Use Mousewheel to Zoom\nLeft Mouse Klick to move"_s);
        QVERIFY(find(u"DBMemo1"_s)->font().bold());
        // Under the letter's text: what the template adds around it.
        QVERIFY(find(u"TabSheet14"_s)->isAncestorOf(find(u"LabelEinladungText"_s)));
        QCOMPARE(find<QLabel>(u"LabelEinladungText"_s)->text(), u"Anrede, Grußformel und Unterschrift ergänzt die Vorlage"_s);
        QVERIFY(find(u"Label119"_s)->font().bold());
        QVERIFY(find(u"Label123"_s)->font().bold());
    }

    // The master data windows opened from the main window: caption, size, list and bindings.
    void masterDataWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("gridColumns");
        QTest::addColumn<QStringList>("checks"); // "control|check" of every field checked on leaving
        QTest::addColumn<QString>("takeOver");
        // Judges and offices share control names, grid columns and checks; only the title, the
        // height and the table differ.
        QTest::newRow("judges") << u"TFormRichter"_s << u"Richter"_s << QSize(1200, 679) << u"RICHTER"_s
                                << QStringList{u"id|ID|40"_s, u"name|Name|200"_s, u"vorname|Vorname|200"_s}
                                << QStringList{u"DBEdit7|email"_s, u"DBEdit10|iban"_s} << u"Button3"_s;
        QTest::newRow("offices") << u"TFormMeldestellen"_s << u"Meldestellen"_s << QSize(1200, 680)
                                 << u"MELDESTELLE"_s
                                 << QStringList{u"id|ID|40"_s, u"name|Name|200"_s, u"vorname|Vorname|200"_s}
                                 << QStringList{u"DBEdit7|email"_s, u"DBEdit10|iban"_s} << u"Button3"_s;
        // The dog window has its own numbering: the only checked field is DBEdit15, and
        // "übernehmen" is Button2 instead of Button3.
        QTest::newRow("dogs") << u"TFormHunde"_s << u"Hunde"_s << QSize(960, 544) << u"HUNDE"_s
                              << QStringList{u"id|ID|32"_s, u"name|Name|240"_s, u"zbnr|ZB-Nummer|88"_s}
                              << QStringList{u"DBEdit15|email"_s} << u"Button2"_s;
    }

    void masterDataWindows()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QString, table);
        QFETCH(QStringList, gridColumns);
        QFETCH(QStringList, checks);
        QFETCH(QString, takeOver);

        // The windows are created but not shown, and no database has been opened, so this is the
        // state their constructors leave behind.
        std::unique_ptr<QDialog> dialog;
        if (window == u"TFormRichter"_s)
            dialog = std::make_unique<TFormRichter>();
        else if (window == u"TFormMeldestellen"_s)
            dialog = std::make_unique<TFormMeldestellen>();
        else
            dialog = std::make_unique<TFormHunde>();
        // Also catches a wrong window name in the data, since each unknown name ends in the last
        // branch and creates the dog window.
        QCOMPARE(dialog->objectName(), window);
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(dialog->size(), size);

        const auto* schema = qenta::store::table(table);
        QVERIFY(schema);
        auto* grid = dialog->findChild<QAbstractItemView*>(u"DBGrid1"_s);
        QVERIFY(grid);
        QCOMPARE(grid->property("dbGridColumns").toStringList(), gridColumns);
        QVERIFY(dialog->findChild<QWidget*>(u"DBNavigator1"_s));

        // Every column of the table is bound exactly once.
        QSet<QString> columns;
        const QList<QWidget*> all = dialog->findChildren<QWidget*>();
        for (const QWidget* w : all) {
            // A property that was not set reads as an empty text, so unbound controls are passed
            // over.
            const QString column = w->property("dbColumn").toString();
            if (column.isEmpty())
                continue;
            QVERIFY2(schema->column(column), qPrintable(w->objectName() + u" -> "_s + column));
            // Stricter than in the main window, where a column such as pruefungart may have two
            // controls.
            QVERIFY2(!columns.contains(column), qPrintable(column));
            columns.insert(column);
            // Catches a check on a field that should have none; the loop below catches the
            // opposite, an expected check that is missing.
            const QString check = w->property("inputCheck").toString();
            if (!check.isEmpty())
                QVERIFY2(checks.contains(w->objectName() + u'|' + check), qPrintable(w->objectName()));
        }
        // Each column found is known to the schema and none was found twice, so equal counts mean
        // that no column of the table is left without a field.
        QCOMPARE(columns.size(), schema->columns.size());
        for (const QString& entry : checks) {
            // "DBEdit7|email" is split at the bar into the control to look up and the check it
            // must carry.
            const QWidget* field = dialog->findChild<QWidget*>(entry.section(u'|', 0, 0));
            QVERIFY2(field, qPrintable(entry));
            QCOMPARE(field->property("inputCheck").toString(), entry.section(u'|', 1, 1));
        }
        auto* take = dialog->findChild<QAbstractButton*>(takeOver);
        QVERIFY(take);
        QCOMPARE(take->text(), u"übernehmen"_s);
        // Hidden by design, as a window opened from the menu has nothing to hand its row to; it is
        // shown only when the window is opened to choose one.
        QVERIFY(take->isHidden());
        QCOMPARE(dialog->findChild<QAbstractButton*>(u"Button1"_s)->text(), u"schließen"_s);
    }
};

QTEST_MAIN(TestTForm1Layout)
#include "test_tform1_layout.moc"
