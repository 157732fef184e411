#pragma once
// The mod settings dialog: the open mod's header and game settings. The caller copies most
// fields in and takes them back on OK; the special events, the save slot count and the two
// music choices are written straight into the open mod. OK without a change ends as Cancel.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;

namespace tolva::app {

class CTolvaEditorDlg;

class GameSettingsDlg final : public QDialog {
    Q_OBJECT
public:
    explicit GameSettingsDlg(QWidget* parent = nullptr);

    std::string title, author;
    std::array<int, 4> version{};
    int introX = 0, introY = 0, introMap = 0, introEvent = 0;
    int startX = 0, startY = 0, startEvent = 0, startMap = 0;
    bool allowCollectables = false;
    uint16_t collectableSurface = 0;
    int32_t collectableRect[4] = {};   // left, top, right, bottom
    bool allowCarryingPlayers = false, allowSpecialMove = false, allowFishing = false;
    bool drawHealthBar = false, drawHealth = false, drawWeapons = false, drawAmmo = false, drawExpBar = false,
         drawLevel = false;
    int startHp = 0, startMaxHp = 0;
    uint8_t startFlags = 0;
    int startFacing = 0;

    // Fills the controls from the members and the open mod (run once, before showing).
    void OnInitDialog();
    // Whether OK's straight writes changed the open mod (events, save slots, music).
    bool wroteIntoMod() const { return m_wroteIntoMod; }

    // The preview's destination rectangle inside a frame of w x h for a source of sw x sh;
    // empty for a rectangle of no size.
    static QRect PreviewRect(int w, int h, int sw, int sh);

public slots:
    void accept() override;   // OK

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edit(int id, QWidget* parent);
    QCheckBox* check(int id, const QString& text, QWidget* parent);
    QComboBox* combo(int id, QWidget* parent);
    void onVersionDigit(int index);
    void cutText(QLineEdit* box, int length);
    void updateHudBoxes();
    void updateCollectableEnabling();
    void readRect(int32_t out[4]) const;
    // In width-and-height form each field of the rectangle takes what keeps its far edges
    // within 32 bits.
    void keepRectInRange();
    void labelRect();
    void drawPreview();

    QLineEdit *m_title, *m_author, *m_digits[4], *m_hp, *m_maxHp, *m_facing, *m_startX, *m_startY, *m_startEvent,
        *m_introX, *m_introY, *m_introEvent, *m_rect[4], *m_events[5], *m_saveSlots;
    QComboBox *m_startMap, *m_introMap, *m_surface, *m_titleMusic, *m_netMusic;
    QCheckBox *m_flags[8], *m_carry, *m_special, *m_fishing, *m_hud[6], *m_collectables;
    QLabel* m_rectLabels[4];
    QLabel* m_preview;
    int m_shownTitleMusic = -1, m_shownNetMusic = -1;
    bool m_digitGuard = false;
    bool m_initialised = false;
    bool m_wroteIntoMod = false;
};

// The main window's Mod Settings button: runs the dialog and takes its fields back on OK.
void OnModSettings(CTolvaEditorDlg& window);
void InstallModSettings(CTolvaEditorDlg& window);

} // namespace tolva::app
