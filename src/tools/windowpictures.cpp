/*
 * Draws the program's windows on example data and hands them back as images by name.
 * renderWindowPictures() sets up a throwaway program folder with settings, a new database, a map
 * tile and empty PDF files, then opens the windows one after another and takes each picture
 * through grabbed(). The order matters: settings and database first, then addExampleData(), and
 * only then the first window. No event loop runs meanwhile, so settle() turns it by hand. A failed
 * statement or a message raised by the program ends in an Error.
 */
#include "windowpictures.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "documents/mapview.h"
#include "mail/tformeinstellungen.h"
#include "mainwindow/tform1.h"
#include "masterdata/masterselection.h"
#include "masterdata/tformrichter.h"
#include "store/database.h"
#include "store/settings.h"

#include "mainwindow/tform1ui.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace qenta::tools {

namespace {

// Sizes at which the windows are shown: small enough that their text stays legible on an A4
// page, large enough that no control is squeezed.
const QSize mainWindowSize(1280, 800);
const QSize judgesWindowSize(1100, 640);

// Works on the program's main connection, so openConnection() must have run. Values fill the
// question marks of the statement from left to right.
void exec(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(ui::mainConnectionName)));
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Error(u"Beispieldaten: %1 (%2)"_s.arg(statement, q.lastError().text()));
}

// Names and marks grow in step, so the columns name and zbnr of HUNDE give "insert into HUNDE
// (name,zbnr) values (?,?)". Table and column names go into the text itself, because SQL
// placeholders stand only for values.
void insert(const QString& table, const QList<std::pair<QString, QVariant>>& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        names << name;
        marks << u"?"_s;
        values << value;
    }
    exec(u"insert into %1 (%2) values (%3)"_s.arg(table, names.join(u','), marks.join(u',')), values);
}

// Bound as a byte array, the text reaches SQLite as a blob and not as text.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// One exam of a typical autumn with its judges, registration office and three entries, and the
// same people in the master data.
void addExampleData()
{
    // Type, place and date come back in the PDF names in renderWindowPictures(), JP, Musterhausen
    // and 11.10.2025 as JP_Musterhausen_11_10_2025, so a change here needs one there. The counts
    // are fixed texts, not derived from the entries: gemeldet 3 goes with the three dogs below and
    // bestanden 2 with the two that have a prize.
    insert(u"PRUEFUNGEN"_s,
           {{u"pruefung"_s, u"Herbstprüfung 2025"_s},
            {u"datum"_s, u"11.10.2025"_s},
            {u"pruefungart"_s, u"JP"_s},
            {u"port"_s, u"Musterhausen"_s},
            {u"puhrzeit"_s, u"8:00"_s},
            {u"platitude"_s, u"51.1657"_s},
            {u"plongitude"_s, u"10.4515"_s},
            {u"planrede"_s, u"Frau"_s}, {u"plname"_s, u"Berger"_s}, {u"plvorname"_s, u"Anna"_s},
            {u"plstrasse"_s, u"Lindenweg 3"_s}, {u"plplz"_s, u"12345"_s}, {u"plort"_s, u"Musterhausen"_s},
            {u"pltelefon"_s, u"0171 1234567"_s}, {u"plemail"_s, u"anna.berger@example.org"_s},
            {u"roanrede"_s, u"Herr"_s}, {u"roname"_s, u"Hofmann"_s}, {u"rovorname"_s, u"Bernd"_s},
            {u"roemail"_s, u"b.hofmann@example.org"_s}, {u"rorichternr"_s, u"1042"_s},
            {u"r2anrede"_s, u"Frau"_s}, {u"r2name"_s, u"Keller"_s}, {u"r2vorname"_s, u"Carla"_s},
            {u"r2email"_s, u"carla.keller@example.org"_s}, {u"r2richternummer"_s, u"2210"_s},
            {u"r3anrede"_s, u"Herr"_s}, {u"r3name"_s, u"Lorenz"_s}, {u"r3vorname"_s, u"Dieter"_s},
            {u"r3email"_s, u"d.lorenz@example.org"_s}, {u"r3richternr"_s, u"1877"_s},
            {u"manrede"_s, u"Frau"_s}, {u"mname"_s, u"Schreiber"_s}, {u"mvorname"_s, u"Eva"_s},
            {u"mstrasse"_s, u"Am Anger 7"_s}, {u"mplz"_s, u"12345"_s}, {u"mort"_s, u"Musterhausen"_s},
            {u"mtelefon"_s, u"0170 7654321"_s}, {u"memail"_s, u"meldestelle@example.org"_s},
            {u"mbank"_s, u"Musterbank"_s}, {u"miban"_s, u"DE02120300000000202051"_s},
            {u"mitteilung"_s, utf8(u"Treffpunkt ist der Parkplatz am Forsthaus. Bitte Ahnentafel, Impfpass und "
                                   u"Leistungsheft mitbringen."_s)},
            {u"gemeldet"_s, u"3"_s}, {u"erschienen"_s, u"3"_s}, {u"durchgeprueft"_s, u"3"_s}, {u"bestanden"_s, u"2"_s},
            {u"witterung"_s, u"sonnig, 14 °C"_s}, {u"revier"_s, u"Feld und Wiese"_s},
            {u"wildbesatz"_s, u"gut"_s},
            {u"tmailtext"_s, utf8(u"Liebe Teilnehmer,\nanbei die Einladung zur Herbstprüfung.\n\nViele Grüße\nEva Schreiber"_s)},
            {u"rmailtext"_s, utf8(u"Liebe Richter,\nanbei Einladung, Aufstellung und Unterlagen.\n\nViele Grüße\nEva Schreiber"_s)}});
    // There is no where clause, so this sets the column in every exam row; the example adds just
    // one.
    exec(u"update PRUEFUNGEN set rmailpo = 'Y'"_s);

    const struct
    {
        const char16_t* name;
        const char16_t* zbnr;
        const char16_t* wtag;
        const char16_t* rh;
        const char16_t* owner;
        const char16_t* firstName;
        const char16_t* paid;
        const char16_t* prize;
        const char16_t* points;
    } dogs[] = {
        {u"Aron vom Teichhof", u"12345/23", u"02.04.2024", u"R", u"Fischer", u"Gerd", u"40,00 € 15.09.2025", u"I", u"212"},
        {u"Bella aus dem Hain", u"12501/23", u"18.05.2024", u"H", u"Wagner", u"Helga", u"", u"II", u"187"},
        {u"Cora vom Weiher", u"12777/24", u"30.06.2024", u"H", u"Neumann", u"Ingo", u"40,00 € 20.09.2025", u"--", u""},
    };
    int order = 0;
    for (const auto& d : dogs) {
        // One text decides two columns: Aron's "40,00 € 15.09.2025" gives zahlung Y and fills
        // betragdatum, Bella's empty text gives N and leaves it empty.
        const QString paid = QString::fromUtf16(d.paid);
        // The 1 ties the entry to the exam added above and counts on that exam having the id 1 in
        // the new database. The order number runs 1, 2, 3 down the table of dogs.
        insert(u"MELDUNGEN"_s, {{u"pruefung"_s, 1},
                                {u"reihenfolge"_s, ++order},
                                {u"name"_s, QString::fromUtf16(d.name)},
                                {u"zbnr"_s, QString::fromUtf16(d.zbnr)},
                                {u"wtag"_s, QString::fromUtf16(d.wtag)},
                                {u"rh"_s, QString::fromUtf16(d.rh)},
                                {u"verein"_s, u"QENTA e.V."_s},
                                {u"banrede"_s, u"Herr"_s},
                                {u"bname"_s, QString::fromUtf16(d.owner)},
                                {u"bvorname"_s, QString::fromUtf16(d.firstName)},
                                {u"bplz"_s, u"12345"_s},
                                {u"bort"_s, u"Musterhausen"_s},
                                {u"bemail"_s, QString::fromUtf16(d.owner).toLower() + u"@example.org"_s},
                                {u"wieeigentuemer"_s, u"Y"_s},
                                {u"zahlung"_s, paid.isEmpty() ? u"N"_s : u"Y"_s},
                                {u"betragdatum"_s, paid},
                                {u"preis"_s, QString::fromUtf16(d.prize)},
                                {u"punkte"_s, QString::fromUtf16(d.points)}});
        insert(u"HUNDE"_s, {{u"name"_s, QString::fromUtf16(d.name)},
                            {u"zbnr"_s, QString::fromUtf16(d.zbnr)},
                            {u"wtag"_s, QString::fromUtf16(d.wtag)},
                            {u"rh"_s, QString::fromUtf16(d.rh)},
                            {u"bname"_s, QString::fromUtf16(d.owner)},
                            {u"bvorname"_s, QString::fromUtf16(d.firstName)}});
    }

    // Hofmann, Keller and Lorenz carry the same numbers here as in the exam row (1042, 2210,
    // 1877); keep the two in step.
    const struct
    {
        const char16_t* name;
        const char16_t* firstName;
        const char16_t* place;
        const char16_t* number;
        bool bp;
        bool zs;
    } judges[] = {
        {u"Berger", u"Anna", u"Musterhausen", u"1310", true, false},
        {u"Hofmann", u"Bernd", u"Beispielstadt", u"1042", true, true},
        {u"Keller", u"Carla", u"Neudorf", u"2210", false, false},
        {u"Lorenz", u"Dieter", u"Altstadt", u"1877", true, false},
    };
    for (const auto& j : judges)
        insert(u"RICHTER"_s, {{u"anrede"_s, u"Herr"_s},
                              {u"name"_s, QString::fromUtf16(j.name)},
                              {u"vorname"_s, QString::fromUtf16(j.firstName)},
                              {u"ort"_s, QString::fromUtf16(j.place)},
                              {u"plz"_s, u"12345"_s},
                              {u"email"_s, QString::fromUtf16(j.firstName).toLower() + u"@example.org"_s},
                              {u"richternummer"_s, QString::fromUtf16(j.number)},
                              {u"bp"_s, j.bp ? u"Y"_s : u"N"_s},
                              {u"zs"_s, j.zs ? u"Y"_s : u"N"_s}});
    // The loop stores each judge with "Herr"; this corrects the two women by first name. Another
    // woman added to the table needs her name in this list.
    exec(u"update RICHTER set anrede = 'Frau' where vorname in ('Anna', 'Carla')"_s);
    insert(u"MELDESTELLE"_s, {{u"anrede"_s, u"Frau"_s}, {u"name"_s, u"Schreiber"_s}, {u"vorname"_s, u"Eva"_s},
                              {u"ort"_s, u"Musterhausen"_s}, {u"email"_s, u"meldestelle@example.org"_s}});
}

// A plain map tile: the picture needs the map's frame and its marker, not a real place.
void writeExampleTile(const QString& path)
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    // The bands run from edge to edge (150 + 106 = 256), so the same tile laid side by side shows
    // unbroken roads and meadow.
    p.fillRect(QRect(0, 150, 256, 106), QColor(0xCD, 0xEB, 0xB0));
    p.fillRect(QRect(0, 96, 256, 7), Qt::white);
    p.fillRect(QRect(160, 0, 7, 256), Qt::white);
    // The painter has to let go of the image before it is written.
    p.end();
    if (!tile.save(path, "PNG"))
        throw Error(u"Das Kartenbild „%1“ kann nicht geschrieben werden."_s.arg(path));
}

// Lets layouts, paint events, timers and replies happen for at least the given time. The do loop
// handles events once even when the time is already up.
void settle(int milliseconds = 50)
{
    QDeadlineTimer deadline(milliseconds);
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!deadline.hasExpired());
}

// The window as it is on screen, with a thin frame: a window's grey would otherwise run into
// the page.
QImage grabbed(QWidget* w)
{
    // Gives a page switch or resize made just before the call time to be laid out and painted.
    settle();
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size. For
    // an image 1280 wide the rectangle is 1279 wide, so the last line falls on column 1279 and
    // stays inside.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

} // namespace

// Needs a running QApplication. The steps build on each other: nothing that opens a window may
// move above the prompt hook, the settings or the example data.
QHash<QString, QImage> renderWindowPictures()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Error(u"Kein temporärer Ordner für die Fensterbilder."_s);
    const QString folder = dir.path() + u'/';
    QDir().mkpath(folder + u"PDF"_s);
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(folder); // the database path "QENTA.db" is the default of a first start
    app::setProgramFolder(folder);
    writeExampleTile(folder + u"kachel.png"_s);
    qputenv("QENTA_UPDATE_HOST", "");
    // The address has no placeholder for zoom or position, so every tile the map asks for is this
    // one picture.
    qputenv("QENTA_TILE_URL", QUrl::fromLocalFile(folder + u"kachel.png"_s).toEncoded());
    app::reloadDeployment();

    // Any message box would wait for a click that never comes: each one is an error here.
    QStringList prompts;
    // The hook only notes the text and answers at once, so the program runs on. The error is
    // raised later by checkPrompts(), because an exception must not pass through Qt's event
    // handling.
    ui::Prompts::setHook([&prompts](const ui::PromptRequest& r) {
        prompts << r.text;
        return ui::PromptAnswer{false, {}};
    });
    const auto checkPrompts = [&prompts](const char* where) {
        if (!prompts.isEmpty())
            throw Error(u"Beim Bild „%1“ meldete das Programm: %2"_s.arg(QLatin1String(where), prompts.join(u" | "_s)));
    };

    // A reference: the assignments change the program's settings in place, before they are saved
    // and before any window reads them.
    store::Settings& s = store::settings();
    s.dbPath = u"QENTA.db"_s;
    s.groupName = u"LG-Musterland"_s;
    s.server = u"smtp.example.org"_s;
    s.port = u"465"_s;
    s.user = u"meldestelle@example.org"_s;
    s.password = u"geheim"_s;
    s.sender = u"meldestelle@example.org"_s;
    s.senderName = u"Eva Schreiber"_s;
    store::saveSettings();
    store::createDatabaseIfMissing(folder + s.dbPath);
    ui::openConnection(folder + s.dbPath);
    // Comes after openConnection(), whose connection the inserts use, and before the main window,
    // which shows these rows.
    addExampleData();
    // The invitation exists, so the window offers the page "Mailversand". The judge group's list
    // of attachments shows the files a fresh program folder has, and marks the club's own score
    // table as missing.
    QDir().mkpath(folder + u"System"_s);
    for (const QString& name : {u"PDF/Einladung_JP_Musterhausen_11_10_2025.pdf"_s,
                                u"PDF/Aufstellung_JP_Musterhausen_11_10_2025.pdf"_s, u"System/PO.pdf"_s,
                                u"System/Reisekostenabrechnung.pdf"_s}) {
        // Opening for writing creates an empty file, enough where only its presence counts. It
        // does not create folders, which is why PDF and System are made beforehand. The file is
        // closed at the end of each round.
        QFile file(folder + name);
        file.open(QIODevice::WriteOnly);
    }

    // The keys are the names by which the template asks for its pictures. makeDocument() reports
    // an absent one by its prefix "fenster_", so a new key should keep that prefix.
    QHash<QString, QImage> pictures;
    {
        // The block destroys all windows before the connection is closed, and while the prompt
        // hook still answers for them.
        TForm1 form;
        Ui::TForm1* ui = form.ui();
        // Set before the window is shown, so the tiles are kept in the temporary folder and none
        // from another run gets into the picture.
        ui->MapView1->setCacheDirectory(folder + u"kacheln"_s);
        form.show();
        // A maximised window would not keep the size set next.
        form.setWindowState(Qt::WindowNoState);
        form.resize(mainWindowSize);
        settle(200);
        checkPrompts("Hauptfenster");

        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        QDeadlineTimer deadline(60000); // the tiles are one local file: this is only a bound, for a busy machine
        // The tiles arrive through events, so the wait has to keep handling them; a plain sleep
        // would never see the map complete.
        while (!ui->MapView1->isViewComplete() && !deadline.hasExpired())
            settle(20);
        // Clicked only after the wait, as it takes over the map as drawn. click() runs the
        // connected slots before it returns, so a message from them is already noted for the check
        // below.
        ui->Button11->click(); // "Karte übernehmen": the picture for the invitation
        checkPrompts("Karte übernehmen");
        pictures.insert(u"fenster_daten_pruefung"_s, grabbed(&form));

        ui->PageControl1->setCurrentWidget(ui->TabSheet9);
        pictures.insert(u"fenster_meldungen"_s, grabbed(&form));

        // From the outside in: the main page, the page inside it, then the first choice of the
        // box.
        ui->PageControl1->setCurrentWidget(ui->TabSheet16);
        ui->PageControl5->setCurrentWidget(ui->TabSheet18);
        ui->ComboBox1->setCurrentIndex(0);
        pictures.insert(u"fenster_richtergruppe"_s, grabbed(&form));
        // Checked after the picture, because grabbed() handles events and a message may come up
        // only then.
        checkPrompts("Mailversand");

        ui::TFormEinstellungen settingsWindow;
        // show() returns at once; exec() would wait here for someone to close the window.
        settingsWindow.show();
        settingsWindow.setFocus(); // no text cursor in the picture
        pictures.insert(u"fenster_einstellungen"_s, grabbed(&settingsWindow));
        settingsWindow.hide();

        // Declared before the judges window and so destroyed after it, as the window keeps a
        // pointer to it.
        ui::MasterSelection choosing;
        choosing.state = 1; // opened by "Auswahl": the window offers "übernehmen"
        TFormRichter judges;
        // Must come before show(): FormShow() reads the state there to decide whether "übernehmen"
        // is visible.
        judges.setSelection(&choosing);
        judges.show();
        judges.resize(judgesWindowSize);
        pictures.insert(u"fenster_richter"_s, grabbed(&judges));
        // hide() does not pass through done(), so no choice is handed back.
        judges.hide();
        checkPrompts("Richter");
    }
    // The hook refers to the local list of prompts and must not outlive it.
    ui::Prompts::clearHook();
    // Closed before the temporary folder, with the database in it, is removed at the end of the
    // function.
    ui::closeConnection();
    // Leaves the folder about to be removed. The caller opens its template and output only
    // afterwards, and relative paths count from the folder it was started in.
    QDir::setCurrent(previousFolder);
    return pictures;
}

} // namespace qenta::tools
