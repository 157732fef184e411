// The name fields of the NPC, bullet and weapon editors store every keystroke into a fixed
// Windows-1252 field of 63 characters. What that field cannot keep is left out of the field
// and named by the note beside it (and by the field's accessible description) until the
// next edit: never a '?' in the record and the list, never a tail cut without a word. The
// NPC editor's Info page does the same for its text fields, through one note they share.
#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "tables/DlgBulletEditor.h"
#include "tables/NPCTableEditorDlg.h"
#include "tables/DlgWeaponEditor.h"
#include "tables/NpcEditorPages.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::tables;
using namespace tolva::model;

namespace {

const QString kJapanese = QString::fromUtf8("\u65e5\u672c");
const QString kEmoji = QString::fromUtf8("\U0001F600");

QString unheldNote(const QString& characters)
{
    return QStringLiteral("Left out \"") + characters + QStringLiteral("\": not Windows-1252.");
}
QString cutNote(const QString& tail)
{
    return QStringLiteral("Left out \"") + tail + QStringLiteral("\": past 63 characters.");
}

// One name field: the window it lies in, the list line that shows its name and the record
// field that keeps it.
struct NameField {
    const char* editor;
    int field;
    int list;
    std::function<std::unique_ptr<QDialog>()> open;   // shows the record whose name is typed
    std::function<int(QDialog&)> row;
    std::function<std::string(QDialog&)> stored;
};

class FileTextFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& cfg = g_OpenMod.config;
        for (int i = 0; i < 3; ++i) {
            QVMOD_NPC_STRUCT npc;
            std::snprintf(npc.name, sizeof npc.name, "Type %d", i);
            cfg.npcs.push_back(npc);
        }
        cfg.bullets.push_back(GameplayModFixture::bullet("Spark", 0, 0, 16, 16));
        cfg.weapons.push_back(GameplayModFixture::weapon("Blaster", 0));
    }

    static std::vector<NameField> fields()
    {
        return {
            {"NPC table editor", 1138, 1354,
             [] { return std::make_unique<NPCTableEditorDlg>(); }, [](QDialog&) { return 1; },
             [](QDialog& d) { return std::string(dynamic_cast<NPCTableEditorDlg&>(d).records()[1].name); }},
            {"NPC table editor, an act", 1163, 1387,
             [] {
                 auto d = std::make_unique<NPCTableEditorDlg>();
                 d->findChild<QPushButton*>(QStringLiteral("id1358"))->click();   // "+": a new act
                 return std::unique_ptr<QDialog>(std::move(d));
             },
             [](QDialog&) { return 1; },
             [](QDialog& d) { return std::string(dynamic_cast<NPCTableEditorDlg&>(d).records()[1].acts.at(0).name); }},
            {"bullet editor", 1297, 1318,
             [] { return std::make_unique<DlgBulletEditor>(); }, [](QDialog&) { return 0; },
             [](QDialog& d) { return std::string(dynamic_cast<DlgBulletEditor&>(d).bullets()[0].name); }},
            {"weapon editor", 1163, 1279,
             [] { return std::make_unique<DlgWeaponEditor>(); }, [](QDialog&) { return 0; },
             [](QDialog& d) { return std::string(dynamic_cast<DlgWeaponEditor&>(d).weapons()[0].name); }},
        };
    }

    // Empties the field as a user does (all selected, Delete), then types the text.
    static void typeOver(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        windowinput::typeText(edit, text);
    }

    MapEditFixture mod;
    FakeMainWindow mainWindow;
};

TEST_F(FileTextFieldsTest, WhatANameFieldCannotKeepIsLeftOutAndSaid)
{
    const QString n61(61, u'N');
    const struct Case {
        const char* name;
        QString typed;
        QString kept;        // what the field then holds, its record and its list line too
        const char* bytes;   // the record's bytes
        // What the note says, by the field's name.
        std::function<QString()> says;
    } cases[] = {
        {"Japanese", QStringLiteral("Gun") + kJapanese, QStringLiteral("Gun"), "Gun",
         [] { return unheldNote(kJapanese); }},
        {"an emoji", QStringLiteral("Gun") + kEmoji, QStringLiteral("Gun"), "Gun",
         [] { return unheldNote(kEmoji); }},
        {"a character that shows nothing", QString::fromUtf8("Gun\u200b"), QStringLiteral("Gun"), "Gun",
         [] { return unheldNote(QStringLiteral("<U+200B>")); }},
        {"a plain name", QStringLiteral("Gun"), QStringLiteral("Gun"), "Gun", [] { return QString(); }},
        {"Windows-1252 beyond ASCII", QString::fromUtf8("Caf\u00e9 \u20ac"), QString::fromUtf8("Caf\u00e9 \u20ac"),
         "Caf\xe9 \x80", [] { return QString(); }},
        {"past 63 characters", n61 + QStringLiteral("Gun!"), n61 + QStringLiteral("Gu"),
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNGu",
         [] { return cutNote(QStringLiteral("n!")); }},
        {"the next key after Japanese", QStringLiteral("Gun") + kJapanese + QStringLiteral("s"), QStringLiteral("Guns"),
         "Guns", [] { return QString(); }},
    };
    for (const NameField& f : fields()) {
        SCOPED_TRACE(f.editor);
        std::unique_ptr<QDialog> dialog;
        {
            tolva::console::Capture quiet;   // the mod has none of the editors' pictures
            dialog = f.open();
        }
        ASSERT_TRUE(windowinput::showWindowOf(dialog.get()));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("id%1").arg(f.field));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("id%1").arg(f.list));
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("id%1-note").arg(f.field));
        ASSERT_TRUE(edit && list && note);
        ASSERT_TRUE(edit->isEnabled());
        const int row = f.row(*dialog);
        // The line starts with its number; the name follows.
        const QString number = list->item(row)->text().left(list->item(row)->text().indexOf(u']') + 2);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            typeOver(edit, c.typed);
            EXPECT_EQ(edit->text().toStdString(), c.kept.toStdString());
            EXPECT_EQ(f.stored(*dialog), c.bytes);
            EXPECT_EQ(list->item(row)->text().toStdString(), (number + c.kept).toStdString());
            EXPECT_EQ(note->text().toStdString(), c.says().toStdString());
            // A screen reader reads the note with the field, and the note by its text.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description).toStdString(),
                      c.says().toStdString());
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(note);
            EXPECT_EQ(read->state().invisible, c.says().isEmpty());
            if (!c.says().isEmpty()) {
                EXPECT_EQ(read->text(QAccessible::Name).toStdString(), c.says().toStdString());
            }
            EXPECT_EQ(note->isVisible(), !c.says().isEmpty());
            // The note fits the line it keeps by the field: the window does not change.
            EXPECT_LE(note->heightForWidth(note->width()), note->height());
        }
    }
}

// Where the field is full, a key in its middle is what is left out, not the field's last
// character; a paste keeps what the file can hold of it and names the rest.
TEST_F(FileTextFieldsTest, AFullFieldKeepsItsTextAndAPasteKeepsWhatItCan)
{
    const QString full = QString(60, u'N') + QStringLiteral("End");
    for (const NameField& f : fields()) {
        SCOPED_TRACE(f.editor);
        std::unique_ptr<QDialog> dialog;
        {
            tolva::console::Capture quiet;   // the mod has none of the editors' pictures
            dialog = f.open();
        }
        ASSERT_TRUE(windowinput::showWindowOf(dialog.get()));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("id%1").arg(f.field));
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("id%1-note").arg(f.field));
        ASSERT_TRUE(edit && note);
        typeOver(edit, full);
        EXPECT_EQ(note->text().toStdString(), "");
        QTest::keyClick(edit, Qt::Key_Home);
        windowinput::typeText(edit, QStringLiteral("X"));
        EXPECT_EQ(edit->text().toStdString(), full.toStdString());
        EXPECT_EQ(f.stored(*dialog), full.toStdString());
        EXPECT_EQ(note->text().toStdString(), cutNote(QStringLiteral("X")).toStdString());
        EXPECT_EQ(edit->cursorPosition(), 0);

        QApplication::clipboard()->setText(QStringLiteral("Gun") + kJapanese + QStringLiteral(" Mk2"));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text().toStdString(), "Gun Mk2");
        EXPECT_EQ(f.stored(*dialog), "Gun Mk2");
        EXPECT_EQ(note->text().toStdString(), unheldNote(kJapanese).toStdString());
        EXPECT_EQ(edit->cursorPosition(), 7);
    }
}

// The NPC editor's Info page has no room for a note under each field: its fields share one
// note, which names the field that left something out. Each field's accessible description
// says what that field left out.
TEST_F(FileTextFieldsTest, TheInfoPagesFieldsShareOneNoteThatNamesEachField)
{
    const struct Field {
        int id;
        const char* name;
        int length;
        std::function<std::string(const QVMOD_NPC_STRUCT&)> stored;
    } infoFields[] = {
        {1360, "Category", 63, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.category); }},
        {1136, "Option 1", 255, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.option1); }},
        {1137, "Option 2", 255, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.option2); }},
        {1140, "Option 3", 255, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.option3); }},
        {1141, "Option 4", 255, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.option4); }},
        {1138, "Shortname (1)", 7, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.shortName1); }},
        {1139, "Shortname (2)", 7, [](const QVMOD_NPC_STRUCT& r) { return std::string(r.shortName2); }},
    };
    std::unique_ptr<NPCTableEditorDlg> dialog;
    {
        tolva::console::Capture quiet;   // the mod has none of the editor's pictures
        dialog = std::make_unique<NPCTableEditorDlg>();
    }
    ASSERT_TRUE(windowinput::showWindowOf(dialog.get()));
    NpcEditorTabBase* page = dialog->page(0);
    ASSERT_TRUE(page->isVisible());
    auto* note = page->findChild<QLabel*>(QStringLiteral("info-note"));
    auto* button = page->findChild<QPushButton*>(QStringLiteral("id1203"));
    ASSERT_TRUE(note && button);
    auto description = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description).toStdString();
    };
    for (const Field& f : infoFields) {
        SCOPED_TRACE(f.name);
        auto* edit = page->findChild<QLineEdit*>(QStringLiteral("id%1").arg(f.id));
        ASSERT_NE(edit, nullptr);
        const QString name = QString::fromLatin1(f.name);
        const QString full(f.length - 2, u'N');
        const struct Case {
            const char* name;
            QString typed;
            QString kept;
            const char* bytes;
            QString says;   // what the field left out, as its own description says it
        } cases[] = {
            {"Japanese", QStringLiteral("Gun") + kJapanese, QStringLiteral("Gun"), "Gun", unheldNote(kJapanese)},
            {"an emoji", QStringLiteral("Gun") + kEmoji, QStringLiteral("Gun"), "Gun", unheldNote(kEmoji)},
            {"a plain text", QStringLiteral("Gun"), QStringLiteral("Gun"), "Gun", QString()},
            {"Windows-1252 beyond ASCII", QString::fromUtf8("Ca\u00e9\u20ac"), QString::fromUtf8("Ca\u00e9\u20ac"),
             "Ca\xe9\x80", QString()},
            {"past its length", full + QStringLiteral("Gun"), full + QStringLiteral("Gu"), nullptr,
             QStringLiteral("Left out \"n\": past %1 characters.").arg(f.length)},
            {"a plain text after", QStringLiteral("Bat"), QStringLiteral("Bat"), "Bat", QString()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            typeOver(edit, c.typed);
            EXPECT_EQ(edit->text().toStdString(), c.kept.toStdString());
            QVMOD_NPC_STRUCT record;
            page->StoreToRecord(record, -1);
            EXPECT_EQ(f.stored(record), c.bytes ? std::string(c.bytes) : c.kept.toStdString());
            // The shared note names the field; the field's description says the rest.
            const QString says = c.says.isEmpty() ? QString() : name + QStringLiteral(": l") + c.says.mid(1);
            EXPECT_EQ(note->text().toStdString(), says.toStdString());
            EXPECT_EQ(description(edit), c.says.toStdString());
            EXPECT_EQ(note->isVisible(), !says.isEmpty());
            EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->state().invisible, says.isEmpty());
            EXPECT_LE(note->heightForWidth(note->width()), note->height());
        }
    }

    // Of two fields that left something out, the note names the latest; when its next change
    // loses nothing, the other again. The button below stays in view of the page.
    auto* short1 = page->findChild<QLineEdit*>(QStringLiteral("id1138"));
    auto* category = page->findChild<QLineEdit*>(QStringLiteral("id1360"));
    typeOver(short1, QStringLiteral("Bat") + kJapanese);
    typeOver(category, QStringLiteral("Enemies") + kEmoji);
    EXPECT_EQ(note->text().toStdString(), "Category: left out \"" + kEmoji.toStdString() + "\": not Windows-1252.");
    EXPECT_EQ(description(short1), unheldNote(kJapanese).toStdString());
    EXPECT_EQ(description(category), unheldNote(kEmoji).toStdString());
    const QRect inPage(button->mapTo(page, QPoint(0, 0)), button->size());
    EXPECT_TRUE(page->rect().contains(inPage)) << inPage.y() << "+" << inPage.height() << " in " << page->height();
    windowinput::typeText(category, QStringLiteral("!"));
    EXPECT_EQ(note->text().toStdString(), "Shortname (1): left out \"" + kJapanese.toStdString() + "\": not Windows-1252.");
    EXPECT_EQ(description(category), "");

    // Another record shown says nothing of what was left out of this one.
    typeOver(category, QStringLiteral("Enemies") + kEmoji);
    QTest::keyClick(dialog->findChild<QListWidget*>(QStringLiteral("id1354")), Qt::Key_Down);
    EXPECT_EQ(note->text().toStdString(), "");
    EXPECT_FALSE(note->isVisible());
}

}   // namespace
