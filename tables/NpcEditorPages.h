#pragma once
// The four pages under the NPC table editor's tabs. Each page scrolls vertically (scroll
// bar, one line per wheel step, dragging the page background) and moves values between a
// record and its controls; act -1 means the NPC itself, act k >= 0 the record's act k.
// A page never writes into a record by itself: the editor calls StoreToRecord.
#include "model/ModConfigResource.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QScrollBar;

namespace tolva::tables {

struct NpCharVariable {
    const char* name;
    uint64_t mask;
};

extern const std::array<NpCharVariable, 28> g_DirtyNodeVariables;
extern const std::array<NpCharVariable, 36> g_TransmitNodeVariables;

class NpcEditorTabBase : public QWidget {
    Q_OBJECT
public:
    explicit NpcEditorTabBase(QWidget* parent = nullptr);

    virtual void CreateControls() {}
    virtual void StoreToRecord(model::QVMOD_NPC_STRUCT& /*record*/, int /*act*/) {}
    virtual void LoadFromRecord(const model::QVMOD_NPC_STRUCT& /*record*/, int /*act*/) {}

    // Builds the controls and takes the content height from them.
    void OnInitDialog();
    // A check box of the content at the end of a column of it, indent dots in, of a fixed
    // height (the lines of a page keep their pitch).
    QCheckBox* AddCheckBox(QBoxLayout* column, int id, int indent, int height, const char* text);

    int scrollPosition() const { return m_scrollPosition; }
    int contentHeight() const { return m_contentHeight; }
    QWidget* content() const { return m_content; }
    QScrollBar* scrollBar() const { return m_bar; }
    // Fits the scroll bar and content to the page's size and the content height.
    void updateBar();

signals:
    // A control of the page changed its value (a check box or a text).
    void edited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void setContentHeight(int height);
    int range() const;
    int lineStep() const;
    int pageStep() const;
    void scrollTo(int position);

    QWidget* m_content;
    int m_contentHeight = 0;

private:
    QScrollBar* m_bar;
    int m_scrollPosition = 0;
    int m_clientHeight = 0;
    bool m_dragging = false;
    int m_dragY = 0;
};

// "Nodes" and "Transmit Nodes": one check box per NPC variable.
class NodeMaskPage : public NpcEditorTabBase {
    Q_OBJECT
public:
    NodeMaskPage(bool transmit, QWidget* parent);
    void CreateControls() override;
    void StoreToRecord(model::QVMOD_NPC_STRUCT& record, int act) override;
    void LoadFromRecord(const model::QVMOD_NPC_STRUCT& record, int act) override;

private:
    uint64_t& maskOf(model::QVMOD_NPC_STRUCT& record, int act) const;
    uint64_t maskOf(const model::QVMOD_NPC_STRUCT& record, int act) const;
    bool m_transmit;
    std::vector<QCheckBox*> m_boxes;
};

class Tab_DirtyFlags final : public NodeMaskPage {
    Q_OBJECT
public:
    explicit Tab_DirtyFlags(QWidget* parent = nullptr) : NodeMaskPage(false, parent) {}
};

class Tab_TransmitNodes final : public NodeMaskPage {
    Q_OBJECT
public:
    explicit Tab_TransmitNodes(QWidget* parent = nullptr) : NodeMaskPage(true, parent) {}
};

class Tab_NpcFlags final : public NpcEditorTabBase {
    Q_OBJECT
public:
    struct FlagBox {
        int id;
        const char* label;
        uint32_t bit;
    };
    static const std::array<FlagBox, 22> kBoxes;

    explicit Tab_NpcFlags(QWidget* parent = nullptr);
    void StoreToRecord(model::QVMOD_NPC_STRUCT& record, int act) override;
    void LoadFromRecord(const model::QVMOD_NPC_STRUCT& record, int act) override;

private:
    std::vector<QCheckBox*> m_boxes;
};

class Tab_NpcInfo final : public NpcEditorTabBase {
    Q_OBJECT
public:
    explicit Tab_NpcInfo(QWidget* parent = nullptr);
    void StoreToRecord(model::QVMOD_NPC_STRUCT& record, int act) override;
    void LoadFromRecord(const model::QVMOD_NPC_STRUCT& record, int act) override;
    // Runs the entity property editor on the page's copy of the default properties; OK
    // replaces the copy and reports propertiesAccepted.
    void OnDefaultProperties();

    const std::vector<model::NpcDefaultProperty>& properties() const { return m_properties; }

signals:
    void propertiesAccepted();

private:
    QLineEdit* m_category;
    QLineEdit* m_options[4];
    QLineEdit* m_short1;
    QLineEdit* m_short2;
    std::vector<model::NpcDefaultProperty> m_properties;
};

} // namespace tolva::tables
