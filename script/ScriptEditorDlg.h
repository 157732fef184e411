#pragma once
// The modeless editor of one event script: the coloured text, the command catalogue beside
// it, a details pane explaining the command under the caret, the syntax check and the save,
// which recompiles the map the script belongs to. Closing only hides it; unsaved text is
// never dropped without a question.
#include "model/TolvaMap.h"
#include "model/TscCommandInfo.h"
#include "model/TscLanguage.h"
#include "script/ScriptDetails.h"

#include <QDialog>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextLayout>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tolva::widgets {
class CDragReorderListBox;
}
namespace tolva::gfx {
class Bitmap;
}
namespace tolva::model {
class NpcNameTable;
}
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QComboBox;
class QTextEdit;
class QTextBlock;
class QPainter;

namespace tolva::script {

class CMessageBoxPreview;

class ScriptHighlighter;

// The script control: plain text only, a bounded length for what the user types or pastes
// (a longer file still loads whole), and files dropped on it handed to the window.
class ScriptTextEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptTextEdit(QWidget* parent = nullptr);
    int m_TextLimit = 500000;
    // Off: every line is drawn whole, as the plain control draws it (what the drawing of a
    // long line's exposed part has to equal).
    bool m_longLinesDrawnPartly = true;

signals:
    void filesDropped(const QStringList& paths);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws as the plain control draws, but a very long line only in the characters that
    // fall into the exposed part: the caret's blink then costs its own rectangle, not the
    // glyphs of a whole megabyte line.
    void paintEvent(QPaintEvent* event) override;

private:
    // The part of a long one-line block within the exposed rect, with its colours and the
    // selections that lie in it; false when the block has to be drawn whole instead.
    bool drawLongLine(QPainter& painter, const QTextBlock& block, QPointF offset,
                      const QList<QTextLayout::FormatRange>& selections, const QRect& exposed);
};

// The music front end as the script editor reaches it; until the audio side installs its
// functions, asking for music does nothing.
struct ScriptMusicPreview {
    std::function<bool()> brelodyIsPlaying;
    std::function<void()> brelodyStop;
    std::function<void(int)> playModMusic;
};

class ScriptEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit ScriptEditorDlg(QWidget* parent = nullptr);
    ~ScriptEditorDlg() override;

    // Loads a script file (decoded) into the window; mapIndex is the map it belongs to, or
    // -1. Asks first when the text holds unsaved edits. False when nothing was opened (the
    // previous script, path and owner then stay). Callers show the window themselves.
    bool OpenScript(const std::string& path, int mapIndex);
    // Writes the control's text to the script's file with CR LF line ends; true only when
    // the file was written. A script of a map of the open mod recompiles that map. A file
    // changed on disk since this window read or wrote it is overwritten only after a Yes.
    bool SaveScript();
    // Checks the control's text from a start position; true when clean, else throws the
    // first ScriptError.
    bool CheckSyntax(int start);
    // Colours the whole text anew (the control keeps its colours up to date as it is edited).
    void ColorizeScript(bool partial);
    // Fills the details pane for a catalogue entry; textPosition is the first argument of an
    // occurrence of the command, or -1 for the entry alone.
    void ShowCommandDetails(int index, int textPosition);
    // Puts one cell of a picture sheet into a slot's frame; false for a slot outside 0..2
    // or a sheet that does not load.
    bool ShowArgumentImage(int slot, const std::string& sheetPath, int cell, int cellWidth, int cellHeight);
    // The same with one of the open mod's pictures as the sheet; false for an empty one.
    bool ShowArgumentSurface(int slot, int surface, int cell, int cellWidth, int cellHeight);
    // A sound effect below the sound count plays once; from it on, music (toggling).
    void PreviewSoundOrMusic(int number);
    // The map that an event leads to through map-transfer commands (following jumps and
    // calls) in the script as loaded or last saved, or -1.
    int FindTransferMap(int event) const;
    // The same lookup in the text as it stands in the control, unsaved edits included.
    int FindTransferMapInText(int event) const;

    // The map editor that opened the script: its markModified runs after each successful
    // save while editor lives. Cleared by every OpenScript.
    void SetOwnerMapEditor(QObject* editor, std::function<void()> markModified);
    // Whether the text holds edits that were not saved.
    bool HasUnsavedText() const { return m_Unsaved; }
    // Asks "Do you want to save your changes?" when there are unsaved edits; false when the
    // caller must not go on (Cancel, or Yes and the save did not happen). No keeps the edit:
    // whoever asked drops it (DiscardChanges, CloseScript, another script, the window's end)
    // only once its action goes through.
    bool MaybeSaveChanges();
    // The text as loaded or last saved stands again.
    void DiscardChanges();
    // The script's file was renamed from oldPath to newPath: a window holding it saves to
    // the new path from now on.
    void ScriptMoved(const std::string& oldPath, const std::string& newPath);
    // The open mod's map list changed: a map's script takes its map's position anew (-1
    // when the map is no longer listed). Everything that needs the position follows the
    // map by itself; this only brings the stored position up to date.
    void FollowMapList();
    // Forgets the script without a question (its mod is being left) and hides the window.
    void CloseScript();

    static void SetMusicPreview(ScriptMusicPreview preview);

    // The Check Syntax button.
    void OnCheckSyntax();
    void OnSave();
    void OnHideDetails();
    void OnReorderCommands();
    // Shows the text-box preview above the text, or hides it.
    void OnToggleTextbox();
    // The command editor of the command under the caret (the Command... button).
    void displayCommand();

    CMessageBoxPreview* preview() const { return m_Preview; }
    bool previewShown() const;

    const std::string& scriptPath() const { return m_ScriptPath; }
    // The position of the script's map in the open mod's list now (-1 when it is no longer
    // listed or another mod is open); a script opened without a map of the list keeps the
    // index it was opened with.
    int mapIndex() const;
    const std::string& scriptText() const { return m_ScriptText; }
    // The control's text as script bytes (line breaks as LF).
    const std::string& controlText() const;
    script::ScriptTextEdit* editor() const { return m_RichEdit; }
    widgets::CDragReorderListBox* commandList() const { return m_CommandList; }
    model::TscCommandInfo& commands() { return m_Commands; }
    QMenu* commandMenu() const { return m_TscOptions; }
    script::ScriptHighlighter* highlighter() const { return m_highlighter; }
    const QPixmap& slotImage(int slot) const { return m_SlotImages[static_cast<size_t>(slot)]; }
    int commandStart() const { return m_CommandStart; }
    int commandIndex() const { return m_CommandIndex; }
    int commandLength() const { return m_CommandLength; }
    const std::array<int, tolva::model::kTscMaxArgs>& argValues() const { return m_ArgValues; }
    bool detailsShown() const { return m_DetailsShown; }

public slots:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One cell of a sheet into a slot's frame (the slot already checked); the name is for
    // the console line of a sheet that did not load.
    bool showCell(int slot, const tolva::gfx::Bitmap& sheet, const std::string& sheetName, int cell, int cellWidth,
                  int cellHeight);
    void OnInitDialog();
    void buildControls();
    void fillCommandList();
    // Puts the controls into the window's layouts.
    void buildLayout();
    void OnScriptChange(int position, int removed, int added);
    void OnScriptSelChange();
    void OnCommandListSelChange();
    void OnCommandListDblClk();
    void OnContextMenu(const QPoint& globalPos);
    void OnDropFiles(const QStringList& paths);
    void clearSlots();
    // The script bytes of length characters of the control from a position (fewer at the end).
    std::string documentBytes(int from, int length) const;
    bool closeWithQuestion();
    // The details pane empty and Command... disabled: nothing is under the caret.
    void clearDetails();
    // Puts a text in the control that is no edit of the user's (nothing unsaved, the preview
    // and the details start over from it).
    void putTextUnedited(const QString& text);
    // The last '<' before the caret position c and its catalogue entry ({-1, -1} when there
    // is no '<'; the entry -1 for a code outside the catalogue).
    std::pair<int, int> commandBeforeCaret(int c) const;
    // Restarts the preview at the event under the caret c, the commands before the caret
    // set to run at once when a catalogue command stands before it; false when no event
    // lies before the caret (the preview is then left as it was, but not fast-forwarding).
    bool playEventAtCaret(int c, bool commandBefore);
    // Whether the script's file holds what this window last read from it or wrote into it
    // (a file that is gone counts as unchanged).
    bool fileUnchangedOnDisk() const;
    static int transferMapIn(const model::TscCommandInfo& commands, const std::string& script, int event);

    QSize m_MinTrackSize;
    int m_MapIndex = 0;
    // The map the script belongs to: its file name in the mod it was opened in (empty when
    // it was opened without a map of the list).
    std::string m_mapFile;
    std::string m_mapModPath;
    std::array<int, tolva::model::kTscMaxArgs> m_ArgValues{};
    int m_CommandStart = 0;
    int m_CommandIndex = 0;
    int m_CommandLength = 0;
    // What Command... takes from the text and replaces (see script::CommandDetails).
    int m_CommandReadLength = 0;
    std::array<int, tolva::model::kTscMaxArgs> m_ReadValues{};
    std::array<int, 3> m_SlotSound{};
    std::array<QPixmap, 3> m_SlotImages;
    script::ScriptTextEdit* m_RichEdit = nullptr;
    CMessageBoxPreview* m_Preview = nullptr;
    widgets::CDragReorderListBox* m_CommandList = nullptr;
    QMenu* m_TscOptions = nullptr;
    QAction* m_reorderAction = nullptr;
    model::TolvaMap m_Map;
    std::unique_ptr<model::NpcNameTable> m_NpcNames;
    model::TscCommandInfo m_Commands;
    std::string m_shownCatalogueRefusal;   // the catalogue refusal the user was last shown
    std::string m_ScriptPath;
    int m_FileLength = 0;
    bool m_DetailsShown = true;
    std::string m_ScriptText;
    // The file's text as this window last read it or wrote it (decoded).
    std::string m_diskText;
    int m_ScriptLength = 0;
    QPointer<QObject> m_OwnerMapEditor;
    std::function<void()> m_ownerMarkModified;

    bool m_Unsaved = false;
    bool m_loading = false;
    mutable std::string m_modelText;
    mutable bool m_modelTextStale = true;
    script::ScriptHighlighter* m_highlighter = nullptr;
    // The details pane's width when it was last hidden.
    int m_paneWidth = 0;
    std::map<int, QWidget*> m_controls;
    std::array<QLabel*, 3> m_slotLabel{}, m_slotPicture{};
    std::array<QTextEdit*, 3> m_slotValue{};
    std::array<QPushButton*, 3> m_slotButton{};
    std::array<QComboBox*, 3> m_slotCombo{};
};

} // namespace tolva::script
