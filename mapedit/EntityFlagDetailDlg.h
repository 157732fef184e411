#pragma once
// The "Entity Flag Details" box: an entity's 32-bit flag value as hexadecimal text and as
// 21 check boxes kept in step both ways. The caller sets m_Value and m_pEntity, runs the
// box, and reads m_Value back after OK.
#include <QDialog>
#include <cstdint>
#include <map>

class QCheckBox;
class QLineEdit;
namespace tolva::model {
struct MapEntity;
}

namespace tolva::mapedit {

// The check boxes of the flag box and the bits they stand for. Bit 0x10000 has no box.
struct FlagBox {
    int id;
    uint32_t bit;
    const char* label;
};
extern const FlagBox kFlagBoxes[21];

class EntityFlagDetailDlg final : public QDialog {
    Q_OBJECT
public:
    explicit EntityFlagDetailDlg(QWidget* parent = nullptr);

    uint32_t m_Value = 0;
    const model::MapEntity* m_pEntity = nullptr;   // only its type is read

    QLineEdit* valueEdit() const { return m_edit; }
    QCheckBox* box(int id) const;

    // The text of the value field, parsed as the box does (at most 8 characters of
    // hexadecimal); false when it holds no number.
    static bool parseHex(const QString& text, uint32_t& value);

public slots:
    void accept() override;   // "Save"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void ValueToChecks();
    void ChecksToValue();
    void onBoxClicked(int id);

    QLineEdit* m_edit = nullptr;
    std::map<int, QCheckBox*> m_boxes;
    bool m_initialised = false;
};

} // namespace tolva::mapedit
