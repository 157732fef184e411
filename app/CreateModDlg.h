#pragma once
// The "Create Mod" dialog: the new mod's title, author, data folder name and whether the
// base game's assets are copied in.
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

namespace tolva::app {

class CCreateModDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CCreateModDlg(QWidget* parent = nullptr);

    // Each field is stored as soon as it passes its check on Create, so a later refusal
    // leaves the earlier fields changed.
    std::string title = "My Mod";
    std::string author = "Me";
    std::string dataPath = "mymod";
    bool includeAssets = false;
    // The mod folder's full path, filled by the new-mod command after the dialog closed.
    std::string modPath;
    // The game folder the mod goes into (with its trailing '/'), when known: Create then
    // refuses a data path that names the game's own data folder or a folder that already
    // holds a mod, and the dialog stays open.
    std::string gameFolder;

    // The mod file keeps this many characters of the title and of the author.
    static constexpr int kTextLength = 127;
    // The filters of the fields: title and author keep the characters from space to '~' of
    // their first kTextLength characters, the data path keeps a-z, 0-9 and '_' of its first 31.
    static std::string FilterText(const QString& text);
    static std::string FilterDataPath(const QString& text);
    // The characters of a typed data path, title or author that its filter drops, each once
    // and quoted, joined with commas (control characters left out); empty when it keeps them all.
    static QString DroppedFromDataPath(const QString& text);
    static QString DroppedFromText(const QString& text);

public slots:
    void accept() override;   // Create, also Enter

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    bool OnCreate();
    QLineEdit* m_titleEdit;
    QLineEdit* m_authorEdit;
    QLineEdit* m_dataPathEdit;
    QCheckBox* m_assetsBox;
    bool m_initialised = false;
};

} // namespace tolva::app
