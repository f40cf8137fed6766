#include "entriescontroller.h"

#include "tform1ui.h"

#include "app/error.h"
#include "common/guarded.h"
#include "data/dataset.h"
#include "exam/examrules.h"
#include "pagebuilder.h"
#include "store/settings.h"
#include "windowstatecontroller.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qenta::ui {

EntriesController::EntriesController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries,
                                     WindowStateController* state, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_pages(pages)
    , m_exams(exams)
    , m_entries(entries)
    , m_state(state)
    , m_window(window)
{
    // The list itself.
    m_entries->setDeleteDescription([this] { return exam::entryDeleteDescription(m_entries->text(QStringLiteral("name"))); });
    connect(m_entries, &Dataset::afterInsert, this, &EntriesController::zQuery3AfterInsert);
    // A "before" handler aborts the save by throwing, so it is not guarded here.
    connect(m_entries, &Dataset::beforePost, this, &EntriesController::zQuery3BeforePost);
    connect(m_entries, &Dataset::afterDelete, this, &EntriesController::zQuery3AfterDelete);
    connect(m_entries, &Dataset::afterScroll, this, &EntriesController::zQuery3AfterScroll);
    connect(m_entries, &Dataset::valuesChanged, this, &EntriesController::showDetailPages);
    connect(m_entries, &Dataset::reset, this, &EntriesController::showDetailPages);
    connect(m_entries, &Dataset::stateChanged, this, &EntriesController::showDetailPages);
    connect(m_entries, &Dataset::rowRemoved, this, &EntriesController::showDetailPages);
    connect(m_entries, &Dataset::rowInserted, this, &EntriesController::showDetailPages);

    // Dragging the border moves it many times; it is written once the user has let go.
    m_saveSplit.setSingleShot(true);
    m_saveSplit.setInterval(500);
    connect(&m_saveSplit, &QTimer::timeout, this, &EntriesController::rememberSplit);
    m_pages->whenBuilt(m_ui->TabSheet9, [this] { wirePage(); });
}

EntriesController::~EntriesController()
{
    if (m_saveSplit.isActive())
        rememberSplit();
}

void EntriesController::wirePage()
{
    connect(m_ui->DBCheckBox1, &QCheckBox::toggled, this, &EntriesController::dbCheckBox1Change);

    // Order numbers are whole numbers: the box takes digits only, and a typed number counts when
    // the user confirms it (Enter) or leaves the box; a pick from the list counts at once.
    QComboBox* order = m_ui->DBComboBox3;
    if (order->lineEdit())
        order->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,9}"_s), order->lineEdit()));
    connect(order, &QComboBox::activated, this, &EntriesController::dbComboBox3Change);
    if (order->lineEdit()) {
        connect(order->lineEdit(), &QLineEdit::returnPressed, this, &EntriesController::dbComboBox3Change);
        order->lineEdit()->installEventFilter(this);
    }

    // The list keeps at least ten rows in view; the entry's pages below it scroll instead.
    QTableView* list = m_ui->DBGrid2;
    // Room for the horizontal scroll bar too: on a narrow screen the columns do not fit beside each other.
    list->setMinimumHeight(list->horizontalHeader()->sizeHint().height()
                           + minimumListRows * list->verticalHeader()->defaultSectionSize()
                           + list->horizontalScrollBar()->sizeHint().height() + 2 * list->frameWidth());

    m_ui->TabSheet13->installEventFilter(this);

    QSplitter* split = m_ui->splitMeldungen;
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    bool ok = false;
    const int remembered = store::readIniValue(iniSection, iniDetailsKey).toInt(&ok);
    if (ok && remembered > 0)
        m_detailsHeight = remembered;
    connect(split, &QSplitter::splitterMoved, this, [this] {
        m_detailsHeight = m_ui->splitMeldungen->sizes().value(1);
        m_saveSplit.start();
    });
    split->installEventFilter(this);
    showDetailPages();
}

int EntriesController::detailsNeed() const
{
    const QTabWidget* tabs = m_ui->PageControl3;
    int content = 0;
    for (int i = 0; i < tabs->count(); ++i)
        if (const auto* area = tabs->widget(i)->findChild<QScrollArea*>(); area && area->widget())
            content = std::max(content, area->widget()->sizeHint().height());
    return content + tabs->tabBar()->sizeHint().height()
           + 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
}

void EntriesController::applySplit()
{
    QSplitter* split = m_ui->splitMeldungen;
    const int total = split->height() - split->handleWidth();
    if (total <= 0 || m_ui->PageControl3->isHidden())
        return;
    const int least = m_ui->PageControl3->minimumSizeHint().height();
    const int most = std::max(least, total - m_ui->panelDBGrid2->minimumSizeHint().height());
    const int details = std::clamp(m_detailsHeight > 0 ? m_detailsHeight : detailsNeed(), least, most);
    if (split->sizes().value(1) != details)
        split->setSizes({total - details, details});
}

void EntriesController::rememberSplit()
{
    m_saveSplit.stop();
    try {
        store::writeIniValue(iniSection, iniDetailsKey, QString::number(m_detailsHeight));
    } catch (const Error&) {
        // A settings file that cannot be written keeps the border for this session only.
    }
}

QString EntriesController::entriesSql()
{
    return u"Select * from MELDUNGEN where pruefung = ? order by reihenfolge"_s;
}

void EntriesController::reloadForExam()
{
    guarded(m_window, [this] {
        // Pending changes of the current entry belong to the exam the list was loaded for; they are
        // stored before the list is replaced (the save step writes m_loadedExamId, not the exam that
        // is current now).
        if (m_entries->state() == Dataset::State::Edit || m_entries->state() == Dataset::State::Insert)
            m_entries->post();
        m_entries->close();
        const bool hasExam = m_exams->isActive() && !m_exams->isEmpty();
        m_loadedExamId = hasExam ? m_exams->value(u"id"_s) : QVariant();
        m_entries->setSql(entriesSql(), {m_loadedExamId});
        m_entries->open();
        m_state->updateItems();
    });
}

void EntriesController::zQuery3AfterInsert()
{
    guarded(m_window, [this] {
        // A new entry is stored at once, before anything is typed into it.
        try {
            m_entries->post();
        } catch (...) {
            m_entries->cancel();
            throw;
        }
        m_state->updateItems();
    });
}

void EntriesController::zQuery3BeforePost()
{
    // An entry without its exam would be lost to every list; a new exam is stored first.
    if (m_loadedExamId.isNull())
        throw Error(u"Die Meldung kann erst gespeichert werden, wenn die Prüfung gespeichert ist."_s);
    m_entries->setValue(u"pruefung"_s, m_loadedExamId);
}

void EntriesController::zQuery3AfterDelete()
{
    guarded(m_window, [this] { m_state->updateItems(); });
}

void EntriesController::zQuery3AfterScroll()
{
    m_state->checklisteHunde();
}

void EntriesController::dbCheckBox1Change()
{
    m_state->checklisteHunde();
}

void EntriesController::dbComboBox3Change()
{
    guarded(m_window, [this] {
        if (!m_entries->isActive() || m_entries->isEmpty())
            return;
        const QString text = m_ui->DBComboBox3->currentText();
        const bool pending = m_entries->state() != Dataset::State::Browse;
        if (!pending && m_entries->text(u"reihenfolge"_s) == text)
            return; // left without a change
        if (m_entries->text(u"reihenfolge"_s) != text)
            m_entries->setValue(u"reihenfolge"_s, text.isEmpty() ? QVariant() : QVariant(text.toLongLong()));
        const QVariant id = m_entries->value(u"id"_s);
        m_entries->post();
        // Same statement again, so the list shows the new order; the entry stays current.
        m_entries->refresh();
        m_entries->locateId(id.isNull() ? m_entries->value(u"id"_s) : id);
    });
}

void EntriesController::tabSheet13Show()
{
    guarded(m_window, [this] { m_state->updateItems(); });
}

bool EntriesController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->splitMeldungen && event->type() == QEvent::Resize) {
        applySplit();
    } else if (watched == m_ui->TabSheet13 && event->type() == QEvent::Show) {
        tabSheet13Show();
    } else if (event->type() == QEvent::FocusOut && m_ui->DBComboBox3 && watched == m_ui->DBComboBox3->lineEdit()) {
        // Leaving the box confirms a typed number; switching to another window, or the box's own
        // list opening, does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            dbComboBox3Change();
    }
    return QObject::eventFilter(watched, event);
}

void EntriesController::showDetailPages()
{
    if (!m_pages->isBuilt(m_ui->TabSheet9))
        return;
    const bool hasEntry = m_entries->isActive() && !m_entries->isEmpty();
    // The list has the whole page while no entry is shown.
    if (m_ui->PageControl3->isHidden() == hasEntry) {
        m_ui->PageControl3->setVisible(hasEntry);
        applySplit();
    }
}

} // namespace qenta::ui
