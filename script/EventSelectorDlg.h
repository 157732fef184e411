#pragma once
// Picking an event number from the events of one or more script files: the files are
// parsed into events, their commands and the texts that follow the commands, listed one
// coloured line each, and the chosen event's number is returned.
#include "model/TscCommandInfo.h"

#include <QDialog>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

struct TscParsedEvent;

struct TscParsedCommand {
    std::array<uint16_t, tolva::model::kTscMaxArgs> args{};
    const TscCommandEntry* entry = nullptr;
    TscParsedEvent* owner = nullptr;
    char code[4] = {};
    bool hasText = false;
    std::string text;   // the message text after the command, line breaks removed
};

struct TscParsedEvent {
    int number = 0;
    std::vector<TscParsedCommand> commands;
};

// One list line's look.
struct EventListItem {
    std::string text;
    int red = 0, green = 0, blue = 0;
    uint8_t flags = 0;   // bit 0 bold, bit 1 hidden
};

class CEventListBox final : public QListWidget {
    Q_OBJECT
public:
    explicit CEventListBox(QWidget* parent = nullptr);
    ~CEventListBox() override;

    void AddItem(const std::string& text, bool bold, int red, int green, int blue);
    void SetItemHidden(int line, bool hidden);
    bool IsItemHidden(int line) const;
    void SetItemText(int line, const std::string& text);
    const EventListItem* itemAt(int line) const;
    void ClearItems();

    QFont m_NormalFont, m_BoldFont;

private:
    std::vector<std::unique_ptr<EventListItem>> m_items;
};

class EventSelectorDialog final : public QDialog {
    Q_OBJECT
public:
    struct EventListRange {
        int event = 0;       // index into the events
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
    // Builds the list lines and ranges, then selects the preselected event.
    void FillList();
    const TscCommandEntry* FindCommand(const std::string& code) const;

    int m_Preselected = -1;
    // The chosen event after the dialog ended (-1: none).
    int m_Result = -1;
    const std::vector<TscParsedEvent>& events() const { return m_Events; }
    const std::vector<EventListRange>& ranges() const { return m_Ranges; }
    CEventListBox* list() const { return m_EventList; }
    QPushButton* acceptButton() const { return m_Accept; }

    void OnAccept();
    void OnBack();

private:
    void OnSelectionChanged();
    // A line below an event's header selects the header instead.
    void selectHeaderOf(int line);

    CEventListBox* m_EventList = nullptr;
    QPushButton* m_Accept = nullptr;
    QPushButton* m_Back = nullptr;
    TscCommandInfo m_Commands;
    std::vector<EventListRange> m_Ranges;
    std::vector<TscParsedEvent> m_Events;
    bool m_filled = false;
};

// A black area meant to host a text-box preview; nothing in the editor opens it.
class EventPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    explicit EventPreviewDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
};
