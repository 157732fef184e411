#pragma once
// Picking an event number from the events of one or more script files: the files are
// parsed into the list's lines, an event's header, its commands and the texts that follow
// the commands, shown one coloured line each, and the chosen event's number is returned.
// A script may hold hundreds of thousands of commands: each line is a small record that
// points into the script's bytes, and its text is made only when it is drawn or read.
#include "model/TscCommandInfo.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace tolva::script {

// One list line's look.
struct EventListItem {
    std::string text;
    int red = 0, green = 0, blue = 0;
    uint8_t flags = 0;   // bit 0 bold
};

// A line of the list. A header holds its event's number in `at`; a command the place of its
// '<' in `at` and in `value` the length of its code (bits 0-1), the arguments shown (bits
// 2-7) and those read before a wrong separator (bits 8-13, the others show as 0); the text
// after a command its first byte in `at` and its length, line breaks included, in `value`.
struct EventListLine {
    enum Kind : uint32_t { Header, Command, Text };
    uint32_t at = 0;
    uint32_t kind : 2 = Header;
    uint32_t value : 30 = 0;
};
static_assert(sizeof(EventListLine) == 8);

// The scripts read, one after the other, and the lines parsed from them.
struct EventListSource {
    std::string bytes;
    std::vector<uint32_t> ends;   // where each script ends in bytes
    std::vector<EventListLine> lines;

    // The text shown on a line.
    std::string textOf(int line) const;
    EventListItem lookOf(int line) const;
};

// The list's rows over the lines of a source, as many as there were when it was shown.
class EventListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void show(const EventListSource* source);
    const EventListSource* source() const { return m_source; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const EventListSource* m_source = nullptr;
    int m_rows = 0;
};

class CEventListBox final : public QListView {
    Q_OBJECT
public:
    explicit CEventListBox(QWidget* parent = nullptr);
    ~CEventListBox() override;

    // Shows the lines of the source (which must outlive the list or the next call).
    void ShowLines(const EventListSource* source);
    int count() const;
    int currentRow() const;
    void setCurrentRow(int line);
    std::optional<EventListItem> itemAt(int line) const;

    QFont m_NormalFont, m_BoldFont;

private:
    EventListModel* m_model = nullptr;
};

class EventSelectorDialog final : public QDialog {
    Q_OBJECT
public:
    struct EventListRange {
        int event = 0;       // index into the events, in the order read
        int number = 0;      // the event's number
        int firstLine = 0;
        int lineCount = 0;
    };

    explicit EventSelectorDialog(QWidget* parent = nullptr);
    ~EventSelectorDialog() override;

    // Reads one script file and appends its events; false when it does not open.
    bool LoadEvents(const std::string& path);
    // The same for a text already decoded.
    void ParseEvents(const std::string& text);
    // Runs the dialog through the prompt layer: the chosen event number, or -1.
    int Run();
    // Shows the list lines, then selects the preselected event.
    void FillList();
    const model::TscCommandEntry* FindCommand(const std::string& code) const;

    int m_Preselected = -1;
    // The chosen event after the dialog ended (-1: none).
    int m_Result = -1;
    // Each event's lines, in the order read.
    std::vector<EventListRange> ranges() const;
    CEventListBox* list() const { return m_EventList; }
    QPushButton* acceptButton() const { return m_Accept; }

    void OnAccept();
    void OnBack();

private:
    // Keeps a decoded script after those read before and lists its events.
    void parseScript(std::string&& script);
    void OnSelectionChanged();
    // A line below an event's header selects the header instead.
    void selectHeaderOf(int line);
    // The event whose lines hold the line, or -1.
    int eventOfLine(int line) const;
    int numberOf(size_t event) const;

    CEventListBox* m_EventList = nullptr;
    QPushButton* m_Accept = nullptr;
    QPushButton* m_Back = nullptr;
    model::TscCommandInfo m_Commands;
    EventListSource m_Source;
    std::vector<int> m_Headers;   // each event's header line
};

} // namespace tolva::script
