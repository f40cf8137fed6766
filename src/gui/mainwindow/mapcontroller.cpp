#include "mapcontroller.h"

#include "tform1ui.h"

#include "common/guarded.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "windowstatecontroller.h"

#include <QFocusEvent>

using namespace Qt::StringLiterals;

namespace qenta::ui {

MapController::MapController(Ui::TForm1* ui, Dataset* exams, WindowStateController* state, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_state(state)
    , m_window(window)
{
    connect(m_ui->Button21, &QPushButton::clicked, this, &MapController::button21Click);
    connect(m_ui->Button22, &QPushButton::clicked, this, &MapController::button22Click);
    connect(m_ui->Button11, &QPushButton::clicked, this, &MapController::button11Click);
    m_ui->DBEdit66->installEventFilter(this);
    m_ui->DBEdit65->installEventFilter(this);
}

void MapController::button21Click()
{
    guarded(m_window, [this] { m_ui->MapView1->zoomIn(); });
}

void MapController::button22Click()
{
    guarded(m_window, [this] { m_ui->MapView1->zoomOut(); });
}

void MapController::dbEdit66Exit()
{
    guarded(m_window, [this] { m_state->checkliste(); });
}

void MapController::button11Click()
{
    guarded(m_window, [this] {
        // A picture of a half-loaded map (grey where tiles are missing) would go into the invitation.
        if (!m_ui->MapView1->isViewComplete()
            && !Prompts::confirm(m_window, u"Die Karte ist noch nicht vollständig geladen. Trotzdem übernehmen?"_s))
            return;
        m_exams->edit();
        const QByteArray picture = m_ui->MapView1->takePicture();
        // Written through the row, so the bound picture DBImage1 shows it at once.
        m_exams->setValue(u"karte"_s, picture);
        m_exams->post();
    });
}

bool MapController::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_ui->DBEdit66 || watched == m_ui->DBEdit65) && event->type() == QEvent::FocusOut) {
        // Switching to another window is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            dbEdit66Exit();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qenta::ui
