#pragma once
// Long jobs that run in slices: the job function is called once per tick of whatever runs
// it (the progress box window in the editor, a plain loop in tests and tools) and reports
// its progress through the free setters below. The model only sees this interface; the
// progress box window installs itself as the runner at start-up.
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::model {

// One slice of a job. The argument list is the caller's list without its terminating null
// pointer, or null when the list was empty. The job keeps its own counters between calls
// and closes the box after its last slice.
using ProgressJobFn = void (*)(void** arguments);

// What runs a job. At most one job runs at a time.
class ProgressRunner {
public:
    virtual ~ProgressRunner() = default;
    // Starts the job; false (and nothing started) when a job is already running.
    virtual bool open(const std::string& text, const std::string& title, std::vector<void*> arguments,
                      ProgressJobFn job) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setStep(int position, const char* text) = 0;
    virtual void setItem(int position, const char* text) = 0;
    virtual void setStepRange(uint16_t n) = 0;
    virtual void setItemRange(uint16_t n) = 0;
};

// Installs the runner (null removes it); returns the previous one.
ProgressRunner* SetProgressRunner(ProgressRunner* runner);
ProgressRunner* GetProgressRunner();

// Opens a box and starts the job. The argument list ends with a null pointer, or is null
// for none. False when no runner is installed or a job is already running (printed).
bool OpenProgressBox(const char* text, const char* title, void* const* arguments, ProgressJobFn job);
// Nothing when no box is open.
void CloseProgressBox();
bool IsProgressBoxOpen();
// The setters do nothing while no box is open; ranges are taken as unsigned 16-bit numbers.
void SetProgressStep(int position, const char* text);
void SetProgressItem(int position, const char* text);
void SetProgressStepRange(int n);
void SetProgressItemRange(int n);

// Runs jobs without a window: open() stores the job, run() calls it until it closes its
// box. Records what the job showed, for tests and for tools that have no display.
class HeadlessProgress final : public ProgressRunner {
public:
    HeadlessProgress();              // installs itself
    ~HeadlessProgress() override;    // restores the previous runner

    bool open(const std::string& text, const std::string& title, std::vector<void*> arguments,
              ProgressJobFn job) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void setStep(int position, const char* text) override;
    void setItem(int position, const char* text) override;
    void setStepRange(uint16_t n) override { m_stepRange = n; }
    void setItemRange(uint16_t n) override { m_itemRange = n; }

    // Calls the job once per tick until it closes the box, at most maxTicks times (a job
    // that never closes its box would otherwise hang the caller); a tick callback, when
    // set, runs after each slice and may close the box itself to cancel the job.
    int run(int maxTicks = 1 << 24);
    void setAfterTick(void (*afterTick)(HeadlessProgress&, int tick, void* context), void* context)
    {
        m_afterTick = afterTick;
        m_afterTickContext = context;
    }

    const std::string& text() const { return m_text; }
    const std::string& title() const { return m_title; }
    int stepPosition() const { return m_stepPosition; }
    int itemPosition() const { return m_itemPosition; }
    int stepRange() const { return m_stepRange; }
    int itemRange() const { return m_itemRange; }
    const std::vector<std::string>& stepTexts() const { return m_stepTexts; }
    const std::vector<std::string>& itemTexts() const { return m_itemTexts; }
    int opens() const { return m_opens; }

private:
    ProgressRunner* m_previous;
    bool m_open = false;
    ProgressJobFn m_job = nullptr;
    std::vector<void*> m_arguments;
    std::string m_text, m_title;
    int m_stepPosition = 0, m_itemPosition = 0, m_stepRange = 100, m_itemRange = 100;
    std::vector<std::string> m_stepTexts, m_itemTexts;
    int m_opens = 0;
    void (*m_afterTick)(HeadlessProgress&, int, void*) = nullptr;
    void* m_afterTickContext = nullptr;
};

} // namespace tolva::model
