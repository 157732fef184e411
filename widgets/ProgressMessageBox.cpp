/*
 * Shows a fixed-size progress dialog that cannot be operated, with a headline, two bars and two
 * labels, and runs a job in slices from a zero-interval timer. WindowRunner is handed to
 * SetProgressRunner by InstallProgressBox, opens at most one box at a time through g_ProgressBox,
 * and forwards step and item updates to it. Updates gather in a pending record and are applied at
 * most once per frame, either at once or by a single-shot timer. close goes through finish, which
 * hides the box and defers its deletion so the job calling it can return from its slice.
 */
#include "widgets/ProgressMessageBox.h"

#include "platform/text.h"
#include "widgets/WidgetHelpers.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

using namespace tolva::model;

namespace tolva::widgets {

// The open box, or null; set by WindowRunner::open and cleared by close or by the box's
// destructor.
ProgressMessageBox* g_ProgressBox = nullptr;

namespace {
// 307 by 80 dialog units.
constexpr int kWidth = 461;
constexpr int kHeight = 130;
// The shortest time between two changes of the bars and labels.
constexpr int kFrameMs = 100;

// Each widget's object name comes from its numeric id through idName.
QLabel* centredLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(idName(id));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* bar(QWidget* parent, int id)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(idName(id));
    b->setTextVisible(false);
    // Starts at 0..100 until setBarRange applies the job's own range.
    b->setRange(0, 100);
    b->setValue(0);
    return b;
}

class WindowRunner final : public ProgressRunner {
public:
    bool open(const std::string& text, const std::string& title, std::vector<void*> arguments,
              ProgressJobFn job) override
    {
        // A second open while a box exists is refused, and its job never runs.
        if (g_ProgressBox)
            return false;
        // The box deletes itself once it is closed and its last slice has returned.
        auto* box = new ProgressMessageBox();
        g_ProgressBox = box;
        box->start(tolva::text::fromBytes(text), tolva::text::fromBytes(title), std::move(arguments), job);
        return true;
    }
    void close() override
    {
        if (ProgressMessageBox* box = g_ProgressBox) {
            // Cleared before finish, so isOpen and the setters treat the box as gone at once,
            // though it waits for deletion.
            g_ProgressBox = nullptr;
            box->finish();
        }
    }
    bool isOpen() const override { return g_ProgressBox != nullptr; }
    void setStep(int position, const char* text) override
    {
        if (!g_ProgressBox)
            return;
        // A null text leaves the label as it was; only the position changes.
        QString t = text ? tolva::text::fromBytes(text) : QString();
        g_ProgressBox->setStep(position, text ? &t : nullptr);
    }
    void setItem(int position, const char* text) override
    {
        if (!g_ProgressBox)
            return;
        QString t = text ? tolva::text::fromBytes(text) : QString();
        g_ProgressBox->setItem(position, text ? &t : nullptr);
    }
    void setStepRange(uint16_t n) override
    {
        if (g_ProgressBox)
            g_ProgressBox->setStepRange(n);
    }
    void setItemRange(uint16_t n) override
    {
        if (g_ProgressBox)
            g_ProgressBox->setItemRange(n);
    }
};

WindowRunner g_windowRunner;
} // namespace

// A top-level window with only a title hint among its custom hints, so no close or other title-bar
// buttons are asked for.
ProgressMessageBox::ProgressMessageBox()
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressMessageBox"));
    setWindowTitle(QStringLiteral("ProgressWindow"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    m_headline = centredLabel(this, 1215, "No Task");
    m_stepBar = bar(this, 1212);
    m_stepLabel = centredLabel(this, 1216, "Doing Nothing");
    m_itemBar = bar(this, 1213);
    m_itemLabel = centredLabel(this, 1217, "Doing Nothing");
    layout->addWidget(m_headline);
    layout->addWidget(m_stepBar);
    layout->addWidget(m_stepLabel);
    layout->addWidget(m_itemBar);
    layout->addWidget(m_itemLabel);
    // As fast as the event loop allows: other events are still served between slices.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ProgressMessageBox::tick);
    m_applyTimer.setSingleShot(true);
    connect(&m_applyTimer, &QTimer::timeout, this, &ProgressMessageBox::applyPending);
    m_sinceApply.start();
}

ProgressMessageBox::~ProgressMessageBox()
{
    m_timer.stop();
    // A box deleted by other means also frees the slot for a new one.
    if (g_ProgressBox == this)
        g_ProgressBox = nullptr;
}

void ProgressMessageBox::start(const QString& text, const QString& title, std::vector<void*> arguments,
                               ProgressJobFn job)
{
    setEnabled(true);
    show();
    setWindowTitle(title);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Nothing in the box can be operated; it only reports.
    setEnabled(false);
    m_headline->setText(text);
    m_stepBar->setValue(0);
    m_itemBar->setValue(0);
    // Updates left from a previous run are dropped, and the elapsed time restarts. For example, a
    // setStep 30 ms later waits until 100 ms to show.
    m_pending = {};
    m_sinceApply.restart();
    m_job = job;
    m_arguments = std::move(arguments);
    m_running = true;
    m_timer.start();
}

void ProgressMessageBox::finish()
{
    m_running = false;
    m_timer.stop();
    m_applyTimer.stop();
    hide();
    // Never delete here: the job that closes the box is still inside its slice.
    deleteLater();
}

void ProgressMessageBox::tick()
{
    if (!m_running) {
        m_timer.stop();
        deleteLater();
        return;
    }
    // Each tick runs one slice of the job with the argument array, or null when it is empty.
    if (m_job)
        m_job(m_arguments.empty() ? nullptr : m_arguments.data());
}

void ProgressMessageBox::setStep(int position, const QString* text)
{
    // A value not yet shown is overwritten, so only the latest of each kind reaches the next
    // frame.
    m_pending.stepPosition = position;
    if (text)
        m_pending.stepText = *text;
    schedule();
}

void ProgressMessageBox::setItem(int position, const QString* text)
{
    m_pending.itemPosition = position;
    if (text)
        m_pending.itemText = *text;
    schedule();
}

void ProgressMessageBox::setStepRange(uint16_t n)
{
    m_pending.stepRange = n;
    schedule();
}

void ProgressMessageBox::setItemRange(uint16_t n)
{
    m_pending.itemRange = n;
    schedule();
}

// Example: with the last apply 30 ms ago, the timer starts for 70 ms. Further updates in that time
// only change the pending record, because the timer is already active.
void ProgressMessageBox::schedule()
{
    qint64 since = m_sinceApply.elapsed();
    if (since >= kFrameMs)
        applyPending();
    else if (!m_applyTimer.isActive())
        m_applyTimer.start(int(kFrameMs - since));
}

namespace {
// An empty range shows an empty bar, never Qt's busy indicator (a range of 0..0).
void setBarRange(QProgressBar* bar, uint16_t n)
{
    // Example: n = 0 gives 0..1 with value 0, an empty bar.
    bar->setRange(0, n == 0 ? 1 : n);
}

void setBarValue(QProgressBar* bar, int position)
{
    // Positions past the range are held to its ends: 150 on a 0..100 bar shows 100.
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}
} // namespace

void ProgressMessageBox::applyPending()
{
    m_applyTimer.stop();
    m_sinceApply.restart();
    Pending p = std::move(m_pending);
    m_pending = {};
    // Ranges go before positions, so each position is clamped to the new range rather than the old
    // one.
    if (p.stepRange)
        setBarRange(m_stepBar, *p.stepRange);
    if (p.itemRange)
        setBarRange(m_itemBar, *p.itemRange);
    if (p.stepPosition)
        setBarValue(m_stepBar, *p.stepPosition);
    if (p.itemPosition)
        setBarValue(m_itemBar, *p.itemPosition);
    if (p.stepText)
        m_stepLabel->setText(*p.stepText);
    if (p.itemText)
        m_itemLabel->setText(*p.itemText);
}

void ProgressMessageBox::closeEvent(QCloseEvent* event)
{
    // The box goes only when its job closes it.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape and any other reject do nothing, leaving finish as the only way out.
void ProgressMessageBox::reject() {}

// Routes progress requests to the window runner.
void InstallProgressBox()
{
    SetProgressRunner(&g_windowRunner);
}

} // namespace tolva::widgets
