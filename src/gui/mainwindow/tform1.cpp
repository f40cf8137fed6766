/*
 * Builds the main window and connects its parts: four datasets, the controllers working on them,
 * the status panels and the menu. Only the frame and first page exist at the start; PageBuilder
 * binds each later page and then runs what the controllers registered for it. The constructor
 * opens the database, while createOtherWindows() must follow before the master data, settings and
 * info windows can be made. Those windows are created on first request and kept. Closing is
 * decided by the lifecycle controller.
 */
#include "tform1.h"

#include "app/appcontext.h"
#include "backupcontroller.h"
#include "confirmmailcontroller.h"
#include "common/guarded.h"
#include "data/binder.h"
#include "data/datasetmodel.h"
#include "data/fieldchecks.h"
#include "documentscontroller.h"
#include "entriescontroller.h"
#include "exchangecontroller.h"
#include "examcontroller.h"
#include "helpmenu.h"
#include "mailpagescontroller.h"
#include "mail/tformeinstellungen.h"
#include "map/mappicture.h"
#include "mapcontroller.h"
#include "pagebuilder.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformmeldestellen.h"
#include "masterdata/tformrichter.h"
#include "store/settings.h"
#include "takeovercontroller.h"
#include "tform2.h"
#include "windowlifecycle.h"
#include "windowstatecontroller.h"

#include "tform1ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

using qenta::ui::Dataset;
using qenta::ui::guarded;

namespace {

// The date is stored as text with the day first, so it is rearranged for sorting: "05.03.2024"
// becomes "2024-03-05". Text that gives no valid date yields null and, in descending order, lands
// at the end of the list.
const auto examListSql = QStringLiteral(
    "Select * from PRUEFUNGEN order by "
    "DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc");

// The exam list (and the first exam whole) is read in another thread while the window is built;
// opening the list at creation takes it when the file is unchanged since.
void readExamListInAdvance(Dataset* exams)
{
    QString path;
    try {
        path = qenta::store::readSettingsFile(qenta::store::settingsFilePath(), qenta::app::deployment().passphrase)
                   .dbPath;
    } catch (...) {
        return; // said when the settings are loaded for opening the database
    }
    if (path.isEmpty())
        return;
    // The first exam's map picture is shown as soon as the list is open: decoded meanwhile.
    exams->readInAdvance(path, [](const QStringList& columns, const QVariantList& values) {
        // Both sizes bound the loop, so a row with fewer values than columns is not read past its
        // end.
        for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i)
            if (columns[i].compare(QLatin1String("karte"), Qt::CaseInsensitive) == 0)
                qenta::map::readMapPictureAhead(values[i].toByteArray());
    });
}

// Returns the existing window, or makes it if allowed; null while not allowed. The QPointer turns
// null when the window is destroyed, so the next call would make a new one. The selection is
// handed over once, at creation, and must live as long as the window.
template <class Window>
qenta::ui::MasterDataWindow* madeOnFirstUse(QPointer<qenta::ui::MasterDataWindow>& window, bool allowed,
                                            qenta::ui::MasterSelection* selection, QWidget* owner)
{
    if (!window && allowed) {
        auto* made = new Window(owner);
        made->setSelection(selection);
        window = made;
    }
    return window;
}

} // namespace

// The order of steps matters here: datasets before the bindings, bindings before the controllers,
// and everything connected before the database is opened, so that the first row already reaches
// bound controls and listening controllers.
TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TForm1>())
{
    m_zquery1 = new Dataset(this);
    m_zquery1->setObjectName(QStringLiteral("ZQuery1"));
    m_zquery1->setSql(examListSql);
    m_zquery1->setTable(QStringLiteral("PRUEFUNGEN"));
    // The list shows the title and date; an exam's other columns are read when it becomes current.
    m_zquery1->setEagerColumns({QStringLiteral("id"), QStringLiteral("pruefung"), QStringLiteral("datum")});
    // Started ahead of setupFrame(), so that the reading overlaps with the building of the
    // controls.
    readExamListInAdvance(m_zquery1);

    // The frame and the first page; the other pages are built when first shown (m_pages).
    m_ui->setupFrame(this);
    // Opens maximized; restored, it keeps its designed size as far as the screen allows, centred.
    const QRect screenArea = screen()->availableGeometry();
    // Each dimension is limited on its own: a window designed 1200 by 900 becomes 1200 by 700 on a
    // screen area of 1366 by 700.
    resize(size().boundedTo(screenArea.size()));
    // rect() is in the window's own coordinates, so its centre is half the size. On an area of
    // 1920 by 1040 at the origin, a window of 1000 by 600 goes to 959 - 499 = 460 and 519 - 299 =
    // 220.
    move(screenArea.center() - rect().center());
    setWindowState(QWidget::windowState() | Qt::WindowMaximized);

    m_panel0 = new QLabel(QStringLiteral("Datenbank :"), this);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_panel0->setFixedWidth(650);
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("StatusPanel1"));
    m_panel1->setFixedWidth(600);
    m_panel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui->StatusBar1->addWidget(m_panel0);
    m_ui->StatusBar1->addWidget(m_panel1);

    m_zquery2 = new Dataset(this);
    m_zquery2->setObjectName(QStringLiteral("ZQuery2"));
    m_zquery3 = new Dataset(this);
    m_zquery3->setObjectName(QStringLiteral("ZQuery3"));
    m_zquery3->setTable(QStringLiteral("MELDUNGEN"));
    m_zquery4 = new Dataset(this);
    m_zquery4->setObjectName(QStringLiteral("ZQuery4"));
    m_zquery4->setReadOnly(true);

    // Bindings first: the controllers' handlers must see the values already in the row. A page
    // built later is bound the same way before the controllers hear of it.
    bindControls(this);
    qenta::ui::bindGrid(m_ui->DBGrid1, m_zquery1);
    m_ui->DBNavigator1->setDataset(m_zquery1);
    // Made before the controllers, which receive it and register their own page actions with it.
    // The binding is passed as the prepare step, which runs ahead of all those actions.
    m_pages = new qenta::ui::PageBuilder(m_ui.get(), [this](QWidget* page) { bindControls(page); }, this);
    // Registered before any controller exists; actions run in the order given, so the grid and
    // navigator have their dataset when the controllers' actions for this page run.
    m_pages->whenBuilt(m_ui->TabSheet9, [this] {
        qenta::ui::bindGrid(m_ui->DBGrid2, m_zquery3);
        m_ui->DBNavigator2->setDataset(m_zquery3);
    });
    // The state controller comes first because most of the others are given it. Likewise the
    // entries controller precedes the exam controller, and the lifecycle precedes the backup, each
    // being passed to the later one.
    m_state = new qenta::ui::WindowStateController(m_ui.get(), m_pages, m_zquery1, m_zquery3, m_zquery4, this);
    m_entries = new qenta::ui::EntriesController(m_ui.get(), m_pages, m_zquery1, m_zquery3, m_state, this);
    m_map = new qenta::ui::MapController(m_ui.get(), m_zquery1, m_state, this);
    m_exams = new qenta::ui::ExamController(m_ui.get(), m_pages, m_zquery1, m_zquery2, m_zquery3, m_state, m_entries, this);
    m_mailPages = new qenta::ui::MailPagesController(m_ui.get(), m_pages, m_zquery1, m_zquery2, m_zquery3, m_state, this);
    m_confirmMail = new qenta::ui::ConfirmMailController(m_ui.get(), m_pages, m_zquery1, m_zquery3, this);
    m_lifecycle = new qenta::ui::WindowLifecycle(m_ui.get(), {m_zquery1, m_zquery2, m_zquery3, m_zquery4},
                                                 m_zquery1, m_zquery3, m_panel0, m_panel1, this);
    m_documents = new qenta::ui::DocumentsController(m_ui.get(), m_zquery1, m_zquery2, m_zquery3, m_state, this);
    m_backup = new qenta::ui::BackupController(m_ui.get(), m_lifecycle, m_zquery1, m_zquery3, this);
    m_exchange = new qenta::ui::ExchangeController(m_ui.get(), m_zquery1, m_zquery3, this);

    const auto menu = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, qenta::ui::guardedSlot(this, this, handler));
    };
    menu(m_ui->MenuItem10, &TForm1::MenuItem10Click);
    menu(m_ui->MenuItem2, &TForm1::MenuItem2Click);
    menu(m_ui->MenuItem7, &TForm1::MenuItem7Click);
    menu(m_ui->MenuItem8, &TForm1::MenuItem8Click);
    menu(m_ui->MenuItem9, &TForm1::MenuItem9Click);
    menu(m_ui->MenuItem4, &TForm1::MenuItem4Click);
    menu(m_ui->MenuItem5, &TForm1::MenuItem5Click);
    menu(m_ui->MenuItem11, &TForm1::MenuItem11Click);

    // The first opening of the main connection happens while the window is being created.
    m_lifecycle->openAtCreation();
    // Guarded, so that a failure in here is reported and the constructor still completes with a
    // usable window object.
    guarded(this, [this] { FormCreate(); });
}

TForm1::~TForm1()
{
    // The controllers read the generated form, which goes before the child widgets do: they must
    // not see any signal of the widgets' teardown; nor may a page be built then.
    delete m_pages;
    // The controllers are children of the window; deleting them here takes them off its child
    // list, so the base class does not delete them again. Those that others were given go later:
    // the lifecycle after the backup, the entries after the exams, the state last.
    delete m_takeOver;
    delete m_documents;
    delete m_backup;
    delete m_exchange;
    delete m_lifecycle;
    delete m_confirmMail;
    delete m_mailPages;
    delete m_exams;
    delete m_map;
    delete m_entries;
    delete m_state;
}

// Called for the whole window at creation and then for each page built later, because the search
// finds only widgets that exist at that moment. Widgets with the property readOnlyIndicator get
// this window as event filter, see eventFilter().
void TForm1::bindControls(QWidget* root)
{
    qenta::ui::bind(root, QStringLiteral("ZQuery1"), m_zquery1);
    qenta::ui::bind(root, QStringLiteral("ZQuery3"), m_zquery3);
    qenta::ui::installFieldChecks(root);
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->property("readOnlyIndicator").toBool())
            w->installEventFilter(this);
    }
}

void TForm1::buildAllPages()
{
    m_pages->buildAll();
}

// Index 0 is the left panel; every other index gives the right one.
QLabel* TForm1::statusPanel(int index) const
{
    return index == 0 ? m_panel0 : m_panel1;
}

// Creates no window itself, it only permits and connects them; a second call does nothing.
void TForm1::createOtherWindows()
{
    if (m_otherWindows)
        return;
    // The accessors below return null until this is set, so it comes before the controllers
    // receive the functions that call them.
    m_otherWindows = true;
    m_lifecycle->setSettingsWindow([this] { return settingsWindow(); });
    // Each source pairs a window with the same selection object that the window is given when
    // made; with two different objects the choice would never reach the take-over.
    m_takeOver = new qenta::ui::TakeOverController(m_ui.get(), m_pages, m_zquery1, m_zquery3,
                                                   {[this] { return judges(); }, &m_judgeSelection},
                                                   {[this] { return offices(); }, &m_officeSelection},
                                                   {[this] { return dogs(); }, &m_dogSelection}, this);
}

QDialog* TForm1::settingsWindow()
{
    if (!m_settingsWindow && m_otherWindows) {
        m_settingsWindow = new qenta::ui::TFormEinstellungen(this);
        // Told once, right after creation; later calls return the same window without this step.
        m_lifecycle->settingsWindowMade(m_settingsWindow);
    }
    return m_settingsWindow;
}

QDialog* TForm1::judgesWindow()
{
    return judges();
}

QDialog* TForm1::officesWindow()
{
    return offices();
}

QDialog* TForm1::dogsWindow()
{
    return dogs();
}

// The menu and the take-over share this one window. Opened from the menu, the selection's state
// stays 0; only a take-over sets it to 1.
qenta::ui::MasterDataWindow* TForm1::judges()
{
    return madeOnFirstUse<TFormRichter>(m_judgesWindow, m_otherWindows, &m_judgeSelection, this);
}

qenta::ui::MasterDataWindow* TForm1::offices()
{
    return madeOnFirstUse<TFormMeldestellen>(m_officesWindow, m_otherWindows, &m_officeSelection, this);
}

qenta::ui::MasterDataWindow* TForm1::dogs()
{
    return madeOnFirstUse<TFormHunde>(m_dogsWindow, m_otherWindows, &m_dogSelection, this);
}

QDialog* TForm1::infoWindow()
{
    if (!m_infoWindow && m_otherWindows)
        m_infoWindow = new qenta::ui::TForm2(this);
    return m_infoWindow;
}

// Runs at the end of the constructor, after the database was opened. The selections start idle, so
// a master data window opened from the menu is not taken for a choice.
void TForm1::FormCreate()
{
    qenta::store::loadSettings();
    m_judgeSelection.state = 0;
    m_dogSelection.state = 0;
    m_officeSelection.state = 0;
    qenta::ui::runUpdateCheck(m_ui->MenuItem11, this);
    // The inner tabs belong to pages that may not be built yet, so choosing their first tab waits
    // until they are.
    m_pages->whenBuilt(m_ui->TabSheet16, [this] { m_ui->PageControl5->setCurrentWidget(m_ui->TabSheet17); });
    m_pages->whenBuilt(m_ui->TabSheet2, [this] { m_ui->PageControl2->setCurrentWidget(m_ui->TabSheet4); });
    m_ui->PageControl1->setCurrentWidget(m_ui->TabSheet1);
}

void TForm1::FormShow()
{
    m_lifecycle->FormShow();
}

void TForm1::MenuItem10Click()
{
    m_lifecycle->MenuItem10Click();
}

void TForm1::MenuItem2Click()
{
    // Goes through closeEvent(), so leaving by the menu can be refused just like the title bar's
    // close button.
    close();
}

void TForm1::MenuItem7Click()
{
    // Null before createOtherWindows() has run; the menu item then does nothing.
    if (QDialog* window = judgesWindow())
        window->exec();
}

void TForm1::MenuItem8Click()
{
    if (QDialog* window = dogsWindow())
        window->exec();
}

void TForm1::MenuItem9Click()
{
    if (QDialog* window = officesWindow())
        window->exec();
}

void TForm1::MenuItem4Click()
{
    qenta::ui::openManual(this);
}

void TForm1::MenuItem5Click()
{
    // The cast also gives null for a null window, which covers the case that the window may not be
    // made yet.
    if (auto* info = qobject_cast<qenta::ui::TForm2*>(infoWindow()))
        qenta::ui::showInfoWindow(*info);
}

void TForm1::MenuItem11Click()
{
    qenta::ui::openProgramPage();
}

// Spontaneous show events come from the window system, for example on restoring a minimized
// window, and must not run FormShow() again. A show by the program does run it each time.
void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Queued, so that the window is on screen before the settings window may open over it.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; the base class sees it only when closing is
    // allowed.
    if (!m_lifecycle->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Receives the events of the widgets that bindControls() marked. Returning true swallows mouse and
// key input before the box can toggle, while painting and other events pass on. Values set through
// the binding are not input events and still arrive.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Indicator boxes are set by the program only.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}
