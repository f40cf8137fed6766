/*
 * Brings captions, tabs, check boxes and choice lists in line with the current exam. checkliste is
 * the full pass; what lies on pages built later is split off into methods that return while their
 * page is not built, since its controls are still null. The constructor registers the same methods
 * to run once the page is built, so a pass skipped earlier is made up for. The exam query is only
 * read here, while updateItems runs its own count on m_counter. Refilled combo boxes keep the text
 * they showed.
 */
#include "windowstatecontroller.h"

#include "tform1ui.h"

#include "app/appcontext.h"
#include "data/dataset.h"
#include "exam/examrules.h"
#include "pagebuilder.h"

#include <QFileInfo>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

// Unchanged, the tab widget would still lay itself out and repaint the whole page.
void setTabVisible(QTabWidget* tabs, QWidget* page, bool visible)
{
    const int index = tabs->indexOf(page);
    if (tabs->isTabVisible(index) != visible)
        tabs->setTabVisible(index, visible);
}

void setTabText(QTabWidget* tabs, QWidget* page, const QString& text)
{
    const int index = tabs->indexOf(page);
    if (tabs->tabText(index) != text)
        tabs->setTabText(index, text);
}

} // namespace

WindowStateController::WindowStateController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries,
                                             Dataset* counter, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_pages(pages)
    , m_exams(exams)
    , m_entries(entries)
    , m_counter(counter)
    , m_window(window)
{
    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_ui->PageControl1->currentWidget() == m_ui->TabSheet2)
            tabSheet2Show();
    });
    // These make up for the calls that returned early while the page was missing; a new check for
    // a later page has to be added here too.
    m_pages->whenBuilt(m_ui->TabSheet2, [this] { checkJudgesPage(); });
    m_pages->whenBuilt(m_ui->TabSheet16, [this] { checkMailPage(); });
    m_pages->whenBuilt(m_ui->TabSheet9, [this] {
        checkResultPage();
        checklisteHunde();
        updateItems();
    });
}

// No open query and no exam both give an empty text, so callers treat them like an empty column:
// boxes are unticked, notices hidden.
QString WindowStateController::examText(const QString& column) const
{
    if (!m_exams->isActive() || m_exams->isEmpty())
        return {};
    return m_exams->text(column);
}

void WindowStateController::checkliste()
{
    // 1. Indicators: ticked when the column holds anything.
    const struct
    {
        QCheckBox* box;
        const char16_t* column;
    } indicators[] = {
        {m_ui->CheckBox1, u"plname"},  {m_ui->CheckBox2, u"roname"}, {m_ui->CheckBox3, u"r2name"},
        {m_ui->CheckBox4, u"r3name"},  {m_ui->CheckBox5, u"raname"}, {m_ui->CheckBox6, u"mname"},
        {m_ui->CheckBox7, u"port"},    {m_ui->CheckBox8, u"puhrzeit"},
    };
    for (const auto& i : indicators)
        i.box->setChecked(!examText(QString::fromUtf16(i.column)).isEmpty());

    // 2. Invitation state.
    const QString type = examText(u"pruefungart"_s);
    // The path depends on type, place column and date. Changing one of them points to another
    // file, and the invitation counts as not made until that file exists.
    const QString pdf = exam::invitationPdfPath(
        app::programFolder(), exam::examFileStem(type, examText(u"port"_s), examText(u"datum"_s)));
    const bool hasExam = m_exams->isActive() && !m_exams->isEmpty();
    // Without an exam the path is built from empty texts; a file found there must not count.
    const bool invitationMade = hasExam && QFileInfo(pdf).isFile();
    m_ui->CheckBox9->setChecked(invitationMade);
    setTabVisible(m_ui->PageControl1, m_ui->TabSheet16, invitationMade);
    m_ui->Button14->setVisible(invitationMade);

    // 3. Sent notices.
    checkMailPage();

    // 4. Captions and pages by exam type.
    const exam::TypeState state = exam::typeState(type);
    m_ui->CheckBox2->setText(state.slot2Caption);
    m_ui->CheckBox3->setText(state.slot3Caption);
    m_ui->CheckBox5->setText(state.slot5Caption);
    QFont font = m_ui->CheckBox4->font();
    // Set both ways, so the line through the caption goes again when the next exam has a third
    // judge.
    font.setStrikeOut(!state.judge3Shown);
    m_ui->CheckBox4->setFont(font);
    checkJudgesPage();

    // 5. Map: the coordinates as the fields show them, which may still be unsaved.
    const double longitude = exam::parseCoordinate(m_ui->DBEdit65->text());
    const double latitude = exam::parseCoordinate(m_ui->DBEdit66->text());
    // Longitude comes first, here and in the point below.
    m_ui->MapView1->setCenter(longitude, latitude);
    m_ui->MapView1->setPoints(1, {{u"Treffpunkt"_s, longitude, latitude}});

    // 6. Judge-group recipients (on the mail page, with the notices).
    // 7. The one result page, made current.
    checkResultPage();
}

void WindowStateController::checkJudgesPage()
{
    if (!m_pages->isBuilt(m_ui->TabSheet2))
        return;
    // Worked out again rather than passed in, as this also runs without checkliste when the page
    // is built.
    const exam::TypeState state = exam::typeState(examText(u"pruefungart"_s));
    setTabText(m_ui->PageControl2, m_ui->TabSheet5, state.slot2Caption);
    setTabText(m_ui->PageControl2, m_ui->TabSheet6, state.slot3Caption);
    setTabText(m_ui->PageControl2, m_ui->TabSheet8, state.slot5Caption);
    setTabVisible(m_ui->PageControl2, m_ui->TabSheet7, state.judge3Shown);
}

void WindowStateController::checkMailPage()
{
    if (!m_pages->isBuilt(m_ui->TabSheet16))
        return;
    const bool hasExam = m_exams->isActive() && !m_exams->isEmpty();
    const struct
    {
        QLabel* label;
        const char16_t* column;
    } notices[] = {{m_ui->Label119, u"tmaildate"}, {m_ui->Label123, u"rmaildate"}};
    for (const auto& n : notices) {
        const QString date = examText(QString::fromUtf16(n.column));
        if (date.isEmpty()) {
            n.label->hide();
        } else {
            n.label->setText(exam::sentNotice(date));
            n.label->show();
        }
    }

    // Judge-group recipients.
    const auto person = [this](const QString& prefix) {
        // Column names are prefix plus field: "pl" gives plvorname, plname and plemail.
        return exam::Person{examText(prefix + u"vorname"_s), examText(prefix + u"name"_s),
                            examText(prefix + u"email"_s)};
    };
    QList<exam::Person> judges;
    for (const auto prefix : {u"pl", u"ro", u"r2", u"r3", u"ra"})
        judges << person(QString::fromUtf16(prefix));
    // The typed or picked recipient stays; only a change of exam empties it.
    QComboBox* recipients = m_ui->ComboBox1;
    // Saved first, because clear() also empties the edit text.
    const QString chosen = recipients->currentText();
    recipients->clear();
    if (hasExam) {
        recipients->addItems(exam::judgeGroupItems(person(u"m"_s), judges));
        // Each person's item carries the address it was made from: the judge group mail takes that one.
        const QList<exam::GroupMember> members = exam::judgeGroupMembers(person(u"m"_s), judges);
        // Item 0 belongs to no member, so member 0 has its address on item 1. This relies on
        // judgeGroupItems and judgeGroupMembers listing the people in the same order.
        for (int i = 0; i < members.size(); ++i)
            recipients->setItemData(i + 1, members[i].address);
    }
    // A typed text that matches no item gives index -1, which empties the edit field; setEditText
    // therefore comes last and restores it.
    recipients->setCurrentIndex(recipients->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
    recipients->setEditText(chosen);
}

void WindowStateController::checkResultPage()
{
    if (!m_pages->isBuilt(m_ui->TabSheet9))
        return;
    const exam::TypeState state = exam::typeState(examText(u"pruefungart"_s));
    QWidget* shown = m_ui->TabSheet15;
    if (state.resultPage == exam::ResultPage::Wt)
        shown = m_ui->TabSheet19;
    else if (state.resultPage == exam::ResultPage::Zs)
        shown = m_ui->TabSheet20;
    // Shown and made current before the others are hidden. Hiding the current tab first would make
    // the tab widget pick another page by itself.
    setTabVisible(m_ui->PageControl4, shown, true);
    m_ui->PageControl4->setCurrentWidget(shown);
    for (QWidget* page : {m_ui->TabSheet15, m_ui->TabSheet19, m_ui->TabSheet20})
        if (page != shown)
            setTabVisible(m_ui->PageControl4, page, false);
}

void WindowStateController::checklisteHunde()
{
    if (!m_pages->isBuilt(m_ui->TabSheet9))
        return;
    // Ticked hides the panel, unticked shows it.
    m_ui->Panel3->setHidden(m_ui->DBCheckBox1->isChecked());
}

void WindowStateController::updateItems()
{
    // The choices are counted again when the entries page is built.
    if (!m_pages->isBuilt(m_ui->TabSheet9))
        return;
    // Without an exam the id is null; in SQL "pruefung = NULL" matches no row, so the count is 0.
    const QVariant id = m_exams->isActive() && !m_exams->isEmpty() ? m_exams->value(u"id"_s) : QVariant();
    m_counter->close();
    m_counter->setSql(u"Select Count(*) as anzahl from MELDUNGEN where pruefung = ?"_s, {id});
    m_counter->open();
    const int count = m_counter->isEmpty() ? 0 : m_counter->text(u"anzahl"_s).toInt();

    // Replacing the items must not reach the binding: the entry keeps its order number and the
    // box keeps showing it.
    QComboBox* box = m_ui->DBComboBox3;
    const QString shown = box->currentText();
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(exam::orderItems(count));
    // An order number outside the new choices gives index -1 and clears the field; the next line
    // puts the number back while signals are still blocked.
    box->setCurrentIndex(box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(shown);
}

void WindowStateController::tabSheet2Show()
{
    if (!m_pages->isBuilt(m_ui->TabSheet2))
        return;
    // Each change to this page starts again at its first inner tab set here, whichever was open
    // before.
    m_ui->PageControl2->setCurrentWidget(m_ui->TabSheet4);
}

} // namespace qenta::ui
