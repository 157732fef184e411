/*
 * Forwards the free progress functions to one installed runner held in a file-local pointer; the
 * setters and close quietly do nothing unless a runner exists and reports a box open.
 * HeadlessProgress installs itself on construction and restores the previous runner on
 * destruction, so instances nest like a stack and must be destroyed in reverse order. Its run loop
 * calls the stored job until the job closes the box or the tick limit is reached.
 */
#include "model/ProgressJob.h"

#include "platform/console.h"

namespace tolva::model {

namespace {
ProgressRunner* g_runner = nullptr;
}

ProgressRunner* SetProgressRunner(ProgressRunner* runner)
{
    ProgressRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

ProgressRunner* GetProgressRunner()
{
    return g_runner;
}

bool OpenProgressBox(const char* text, const char* title, void* const* arguments, ProgressJobFn job)
{
    if (!g_runner) {
        tolva::console::write("ERROR: OpenProgressBox() - No progress box is available to run the job\r\n");
        return false;
    }
    if (g_runner->isOpen()) {
        // Two boxes would share the one set of setters and the jobs' run state.
        tolva::console::write("ERROR: OpenProgressBox() - Another job is still running; wait until it has finished\r\n");
        return false;
    }
    // Copies the null-terminated list up to, but not including, its terminator; for example {a, b,
    // nullptr} becomes a two-element vector.
    std::vector<void*> list;
    if (arguments)
        for (void* const* p = arguments; *p; ++p)
            list.push_back(*p);
    return g_runner->open(text ? text : "", title ? title : "", std::move(list), job);
}

void CloseProgressBox()
{
    if (g_runner && g_runner->isOpen())
        g_runner->close();
}

bool IsProgressBoxOpen()
{
    return g_runner && g_runner->isOpen();
}

void SetProgressStep(int position, const char* text)
{
    if (g_runner && g_runner->isOpen())
        g_runner->setStep(position, text);
}

void SetProgressItem(int position, const char* text)
{
    if (g_runner && g_runner->isOpen())
        g_runner->setItem(position, text);
}

void SetProgressStepRange(int n)
{
    if (g_runner && g_runner->isOpen())
        g_runner->setStepRange(static_cast<uint16_t>(n));
}

void SetProgressItemRange(int n)
{
    if (g_runner && g_runner->isOpen())
        g_runner->setItemRange(static_cast<uint16_t>(n));
}

HeadlessProgress::HeadlessProgress() : m_previous(SetProgressRunner(this)) {}

HeadlessProgress::~HeadlessProgress()
{
    SetProgressRunner(m_previous);
}

bool HeadlessProgress::open(const std::string& text, const std::string& title, std::vector<void*> arguments,
                            ProgressJobFn job)
{
    if (m_open)
        return false;
    m_open = true;
    m_job = job;
    m_arguments = std::move(arguments);
    m_text = text;
    m_title = title;
    // Positions and the step range reset for each job, but the item range and the recorded texts
    // carry over from earlier jobs.
    m_stepPosition = 0;
    m_itemPosition = 0;
    m_stepRange = 100;
    ++m_opens;
    return true;
}

void HeadlessProgress::close()
{
    m_open = false;
}

void HeadlessProgress::setStep(int position, const char* text)
{
    m_stepPosition = position;
    if (text)
        m_stepTexts.emplace_back(text);
}

void HeadlessProgress::setItem(int position, const char* text)
{
    m_itemPosition = position;
    if (text)
        m_itemTexts.emplace_back(text);
}

int HeadlessProgress::run(int maxTicks)
{
    int ticks = 0;
    while (m_open && ticks < maxTicks) {
        if (m_job)
            m_job(m_arguments.empty() ? nullptr : m_arguments.data());
        else
            m_open = false;
        ++ticks;
        if (m_afterTick)
            m_afterTick(*this, ticks, m_afterTickContext);
    }
    return ticks;
}

} // namespace tolva::model
