#include "script/ScriptEditorDlg.h"

#include "widgets/DragReorderListBox.h"
#include "audio/Mixer.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapJobs.h"
#include "model/NpcNameTable.h"
#include "model/StageRecord.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/MapTransferDialog.h"
#include "script/MessageBoxPreview.h"
#include "script/ScriptHighlighter.h"
#include "widgets/WidestText.h"
#include "widgets/WidgetHelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGlyphRun>
#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

using namespace tolva::widgets;
using namespace tolva::audio;
using namespace tolva::model;

namespace ui = tolva::ui;
namespace text = tolva::text;

namespace tolva::script {

namespace {
constexpr int kSlotCount = 3;
// The details pane's width at least.
constexpr int kPaneWidth = 300;
ScriptMusicPreview g_musicPreview;

enum ControlId : int {
    IDC_SCRIPT = 1067, IDC_COMMAND_LIST = 1065, IDC_CHECK_SYNTAX = 1057, IDC_SAVE = 1059, IDC_CLOSE = 2,
    IDC_TOGGLE_TEXTBOX = 1066, IDC_COMMAND = 1058, IDC_HIDE_DETAILS = 1061, IDC_DETAILS_FRAME = 1082,
    IDC_SELECTED_GROUP = 1198, IDC_AVAILABLE_GROUP = 1199, IDC_COMMAND_CAPTION = 1197,
    IDC_DESCRIPTION_CAPTION = 1196, IDC_DETAILS_CAPTION = 1200, IDC_SHORT_NAME = 1062, IDC_DESCRIPTION = 1064,
    IDC_TEMPLATE = 1063, IDC_SLOT_LABEL = 3006, IDC_SLOT_VALUE = 3000, IDC_SLOT_PICTURE = 3003,
    IDC_SLOT_SOUND = 1122, IDC_SLOT_COMBO = 3009,
};
enum MenuId : int { ID_NEW_COMMAND = 32929, ID_REORDER_COMMANDS = 32930, ID_EDIT_COMMAND = 32927, ID_DELETE_COMMAND = 32928 };


// What the control holds for a line of a file: lines end in LF, a VT (the original control's
// soft line break) becomes the control's own line separator.
QString controlTextOf(std::string_view bytes)
{
    std::string normal;
    normal.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            normal.push_back('\n');
        } else {
            normal.push_back(c);
        }
    }
    QString out = text::fromBytes(normal);
    out.replace(QChar(0x0B), QChar(0x2028));
    return out;
}

// The saved form of the control's text: every line break CR LF, as the original control's
// paragraph ends (CR), soft breaks (VT) and lone CRs all became.
std::string savedTextOf(std::string_view model)
{
    std::string out;
    out.reserve(model.size() + model.size() / 16);
    for (size_t i = 0; i < model.size(); ++i) {
        const char c = model[i];
        if (c == '\r' && i + 1 < model.size() && model[i + 1] == '\n')
            ++i;
        if (c == '\r' || c == '\n' || c == '\v')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}
} // namespace

ScriptTextEdit::ScriptTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void ScriptTextEdit::resizeEvent(QResizeEvent* event)
{
    // On a change of width Qt lays the whole text out anew, and in doing so makes a layout
    // (some three hundred bytes) for every line, also for the lines never shown: a script
    // of a million empty lines would hold four times what its text takes, from the first
    // show or the first resize on. Lines do not wrap here, so a width moves no line; in a
    // script of that many lines the relayout is left out. What it would still set is the
    // sideways scroll range past the longest line laid out, which may then stay as wide as
    // the widest window the script was laid out for.
    constexpr int kRelaidOutLines = 65536;
    if (lineWrapMode() == NoWrap && event->oldSize().width() != event->size().width() &&
        document()->blockCount() > kRelaidOutLines) {
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
        return;
    }
    QPlainTextEdit::resizeEvent(event);
}

bool ScriptTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasUrls() || source->hasText();
}

void ScriptTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : source->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        emit filesDropped(paths);
        return;
    }
    if (!source->hasText())
        return;
    // Plain text only (the insertion turns every kind of line end into a line break).
    QString pasted = source->text();
    const int room = m_TextLimit - (document()->characterCount() - 1) + textCursor().selectedText().size();
    if (room <= 0)
        return;
    if (pasted.size() > room)
        pasted.truncate(room);
    textCursor().insertText(pasted);
}

void ScriptTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool inserts = !typed.isEmpty() && (typed[0].isPrint() || event->key() == Qt::Key_Return ||
                                              event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab);
    if (inserts && !textCursor().hasSelection() && document()->characterCount() - 1 >= m_TextLimit)
        return;
    QPlainTextEdit::keyPressEvent(event);
}

namespace {
// A line drawn in its exposed part only when it is longer than this; shorter lines are drawn
// whole, as the plain control draws them.
constexpr int kPartlyDrawnLine = 4096;
// Characters drawn on either side of the exposed part, for glyphs that reach past their cell.
constexpr int kOverhang = 8;
} // namespace

void ScriptTextEdit::paintEvent(QPaintEvent* event)
{
    // What the plain control would draw of every block in the exposed rows, but a long
    // line's glyphs only where they are exposed: drawing a line of a megabyte takes a tenth
    // of a second however small the rect, and the caret blinks twice a second.
    const QRect exposed = event->rect();
    const QRect area = viewport()->rect();
    bool partly = false;
    {
        QPointF top = contentOffset();
        for (QTextBlock block = firstVisibleBlock(); block.isValid() && top.y() <= area.height();
             block = block.next()) {
            const QRectF r = blockBoundingRect(block).translated(top);
            if (r.top() > exposed.bottom())
                break;
            if (block.isVisible() && r.bottom() >= exposed.top() && block.length() > kPartlyDrawnLine) {
                partly = true;
                break;
            }
            top.ry() += r.height();
        }
    }
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    // Only the shapes this control takes: no caret as a block or within text being composed,
    // no background below the text, no placeholder.
    if (!partly || !m_longLinesDrawnPartly || overwriteMode() || backgroundVisible() || centerOnScroll() ||
        document()->isEmpty() || context.cursorPosition < -1) {
        QPlainTextEdit::paintEvent(event);
        return;
    }

    QPainter painter(viewport());
    QPointF offset = contentOffset();
    painter.setBrushOrigin(offset);
    QRect clip = exposed;
    // Nothing right of the text's width (or the viewport's) but the caret.
    const qreal textWidth = document()->documentLayout()->documentSize().width();
    const int rightmost = int(offset.x() + std::max(qreal(area.width()), textWidth) - document()->documentMargin() +
                              cursorWidth());
    clip.setRight(std::min(clip.right(), rightmost));
    painter.setClipRect(clip);
    painter.setPen(context.palette.text().color());
    const bool caretShown = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The blocks of this control carry no background of their own.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && r.bottom() >= clip.top() && r.top() <= clip.bottom()) {
            const int start = block.position(), length = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection& s : context.selections) {
                const int from = s.cursor.selectionStart() - start, to = s.cursor.selectionEnd() - start;
                if (from < length && to > 0 && to > from)
                    selections.append({from, to - from, s.format});
            }
            QTextLayout* layout = block.layout();
            if (length <= kPartlyDrawnLine || !drawLongLine(painter, block, offset, selections, clip))
                layout->draw(&painter, offset, selections, clip);
            if (caretShown && context.cursorPosition >= start && context.cursorPosition < start + length)
                layout->drawCursor(&painter, offset, context.cursorPosition - start, cursorWidth());
        }
        offset.ry() += r.height();
        if (offset.y() > area.height())
            break;
    }
}

bool ScriptTextEdit::drawLongLine(QPainter& painter, const QTextBlock& block, QPointF offset,
                                  const QList<QTextLayout::FormatRange>& selections, const QRect& exposed)
{
    // Drawn here: a line of one layout line, coloured by text colours and weights, with at
    // most one selection that ends within it. Anything else is drawn whole by the layout.
    QTextLayout* layout = block.layout();
    if (layout->lineCount() != 1 || selections.size() > 1 || !layout->preeditAreaText().isEmpty())
        return false;
    const QTextLine line = layout->lineAt(0);
    const int textLength = line.textLength();
    const QPointF origin = offset + layout->position();
    const int from = std::max(0, line.xToCursor(exposed.left() - origin.x()) - kOverhang);
    const int to = std::min(textLength, line.xToCursor(exposed.right() + 1 - origin.x()) + kOverhang);
    int selFrom = 0, selTo = 0;
    if (!selections.isEmpty()) {
        selFrom = selections[0].start;
        selTo = selections[0].start + selections[0].length;
        if (selFrom < 0 || selTo > textLength || selections[0].format.hasProperty(QTextFormat::FullWidthSelection))
            return false;
    }
    // The formats that reach into the drawn characters, in the order of their starts.
    std::vector<const QTextLayout::FormatRange*> formats;
    const QList<QTextLayout::FormatRange>& all = layout->formats();
    for (const QTextLayout::FormatRange& f : all) {
        const QTextCharFormat& c = f.format;
        if (c.hasProperty(QTextFormat::BackgroundBrush) || c.fontUnderline() || c.fontStrikeOut() ||
            c.fontOverline() || c.underlineStyle() != QTextCharFormat::NoUnderline)
            return false;
        if (f.start < to && f.start + f.length > from && f.length > 0)
            formats.push_back(&f);
    }
    std::stable_sort(formats.begin(), formats.end(),
                     [](const QTextLayout::FormatRange* x, const QTextLayout::FormatRange* y) { return x->start < y->start; });

    // The characters of [a, b) run by run of one colour (the last format over a character
    // wins, as in the layout), their glyphs where the layout placed them.
    const QColor plain = painter.pen().color();
    const auto drawRange = [&](int a, int b, const QTextCharFormat* over) {
        for (int p = a; p < b;) {
            int end = b;
            QColor colour = plain;
            for (const QTextLayout::FormatRange* f : formats) {
                if (f->start > p) {
                    end = std::min(end, f->start);
                    break;
                }
                if (p < f->start + f->length) {
                    end = std::min(end, f->start + f->length);
                    if (f->format.hasProperty(QTextFormat::ForegroundBrush))
                        colour = f->format.foreground().color();
                }
            }
            if (over != nullptr && over->hasProperty(QTextFormat::ForegroundBrush))
                colour = over->foreground().color();
            painter.setPen(colour);
            for (const QGlyphRun& run : line.glyphRuns(p, end - p))
                painter.drawGlyphRun(origin, run);
            p = end;
        }
        painter.setPen(plain);
    };
    if (selFrom == selTo) {
        drawRange(from, to, nullptr);
        return true;
    }
    // A selection: the text around it, then its background over its characters and its
    // text in its own colour. The layout fills the selection's whole pixels, those it only
    // partly covers too.
    const qreal x0 = line.cursorToX(selFrom), x1 = line.cursorToX(selTo);
    const QRect selPixels = QRectF(origin.x() + x0, origin.y() + line.y(), x1 - x0, line.height()).toAlignedRect();
    painter.save();
    painter.setClipRegion(QRegion(exposed).subtracted(QRegion(selPixels)), Qt::IntersectClip);
    drawRange(from, to, nullptr);
    painter.restore();
    painter.save();
    painter.setClipRect(selPixels, Qt::IntersectClip);
    painter.fillRect(selPixels, selections[0].format.background());
    drawRange(std::max(from, selFrom - kOverhang), std::min(to, selTo + kOverhang), &selections[0].format);
    painter.restore();
    return true;
}

ScriptEditorDlg::ScriptEditorDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(idName(137));
    setWindowTitle(QStringLiteral("Script Editor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setAcceptDrops(true);
    m_MapIndex = 0;
    m_DetailsShown = true;
    m_NpcNames = std::make_unique<NpcNameTable>();
    buildControls();
    OnInitDialog();
}

ScriptEditorDlg::~ScriptEditorDlg() = default;

void ScriptEditorDlg::SetMusicPreview(ScriptMusicPreview preview) { g_musicPreview = std::move(preview); }

void ScriptEditorDlg::buildControls()
{
    resize(960, 600);
    auto remember = [this](QWidget* w, int id) {
        w->setObjectName(idName(id));
        m_controls[id] = w;
        return w;
    };
    m_RichEdit = new script::ScriptTextEdit(this);
    remember(m_RichEdit, IDC_SCRIPT);
    m_RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_RichEdit->setAccessibleName(QStringLiteral("Script"));
    m_RichEdit->horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal"));
    m_RichEdit->verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical"));
    // Undo never reaches back past a colouring pass, which runs after every edit.
    m_RichEdit->setUndoRedoEnabled(false);
    QPalette palette = m_RichEdit->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    m_RichEdit->setPalette(palette);

    auto* frame = new QFrame(this);
    remember(frame, IDC_DETAILS_FRAME);
    frame->setFrameShape(QFrame::NoFrame);
    auto group = [&](int id, const char* title) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        g->setAccessibleName(g->title());
        return static_cast<QGroupBox*>(remember(g, id));
    };
    group(IDC_SELECTED_GROUP, "Selected Command");
    group(IDC_AVAILABLE_GROUP, "Available Commands");
    auto label = [&](int id, const char* textValue) {
        auto* l = new QLabel(QString::fromLatin1(textValue), this);
        l->setAccessibleName(l->text());
        return static_cast<QLabel*>(remember(l, id));
    };
    label(IDC_COMMAND_CAPTION, "Command:");
    label(IDC_DESCRIPTION_CAPTION, "Description:");
    label(IDC_DETAILS_CAPTION, "Script Details:");
    label(IDC_SHORT_NAME, "");
    label(IDC_DESCRIPTION, "")->setWordWrap(true);
    label(IDC_TEMPLATE, "");
    // An argument's label names its type (or the coordinate pair, or the tile).
    QStringList slotLabels = {QStringLiteral("(x, y)"), QStringLiteral("Tile")};
    for (const char* typeName : g_TscArgTypeNames)
        slotLabels << QString::fromLatin1(typeName);
    for (int n = 0; n < kSlotCount; ++n) {
        m_slotLabel[n] = label(IDC_SLOT_LABEL + n, "");
        KeepRoomForWidest(m_slotLabel[n], slotLabels);
        auto* value = new QTextEdit(this);
        value->setReadOnly(true);
        value->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        value->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_slotValue[n] = static_cast<QTextEdit*>(remember(value, IDC_SLOT_VALUE + n));
        auto* picture = new QLabel(this);
        picture->setFrameShape(QFrame::Box);
        m_slotPicture[n] = static_cast<QLabel*>(remember(picture, IDC_SLOT_PICTURE + n));
        auto* button = new QPushButton(QStringLiteral("Sound"), this);
        button->setAutoDefault(false);
        m_slotButton[n] = static_cast<QPushButton*>(remember(button, IDC_SLOT_SOUND + n));
        connect(button, &QPushButton::clicked, this, [this, n] { PreviewSoundOrMusic(m_SlotSound[n]); });
        auto* combo = new QComboBox(this);
        m_slotCombo[n] = static_cast<QComboBox*>(remember(combo, IDC_SLOT_COMBO + n));
        combo->hide();
    }
    m_CommandList = new CDragReorderListBox(this);
    remember(m_CommandList, IDC_COMMAND_LIST);
    m_CommandList->setAccessibleName(QStringLiteral("Available Commands"));
    m_CommandList->installEventFilter(this);
    m_CommandList->viewport()->installEventFilter(this);

    auto button = [&](int id, const char* title, auto handler) {
        auto* b = new QPushButton(QString::fromLatin1(title), this);
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
        remember(b, id);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button(IDC_CHECK_SYNTAX, "Check Syntax", [this] { OnCheckSyntax(); });
    button(IDC_SAVE, "Save", [this] { OnSave(); });
    button(IDC_CLOSE, "Close", [this] { reject(); });
    button(IDC_TOGGLE_TEXTBOX, "Toggle Textbox", [this] { OnToggleTextbox(); });
    button(IDC_COMMAND, "Command...", [this] { displayCommand(); })->setEnabled(false);
    m_Preview = new CMessageBoxPreview(this);
    m_Preview->hide();
    button(IDC_HIDE_DETAILS, "Hide Details", [this] { OnHideDetails(); });

    m_TscOptions = new QMenu(QStringLiteral("TscOptions"), this);
    m_TscOptions->setObjectName(QStringLiteral("menu236"));
    auto addItem = [this](int id, const char* title, auto handler) {
        QAction* a = m_TscOptions->addAction(QString::fromLatin1(title));
        a->setObjectName(idName(id));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    addItem(ID_NEW_COMMAND, "&New Command...", [] { tolva::console::write("New command!\n"); });
    m_reorderAction = addItem(ID_REORDER_COMMANDS, "&Reorder Commands", [this] { OnReorderCommands(); });
    addItem(ID_EDIT_COMMAND, "&Edit Command...", [] { tolva::console::write("Edit command!\n"); });
    addItem(ID_DELETE_COMMAND, "Delete Command", [] { tolva::console::write("Delete command!\n"); });

    connect(m_RichEdit, &script::ScriptTextEdit::filesDropped, this, [this](const QStringList& p) { OnDropFiles(p); });
    connect(m_RichEdit->document(), &QTextDocument::contentsChange, this, &ScriptEditorDlg::OnScriptChange);
    connect(m_RichEdit, &QPlainTextEdit::cursorPositionChanged, this, &ScriptEditorDlg::OnScriptSelChange);
    connect(m_CommandList, &QListWidget::currentRowChanged, this, [this] { OnCommandListSelChange(); });
    connect(m_CommandList, &QListWidget::itemDoubleClicked, this, [this] { OnCommandListDblClk(); });
    buildLayout();
}

void ScriptEditorDlg::OnInitDialog()
{
    m_SlotSound.fill(0);
    // The console face of the script, a monospace one here.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    m_RichEdit->setFont(font);
    m_RichEdit->m_TextLimit = 500000;
    m_highlighter = new script::ScriptHighlighter(m_RichEdit->document(), m_Commands);
    fillCommandList();
    clearSlots();
    // The window opens at its own size, or larger where its controls need more, and is
    // never made smaller than that.
    m_MinTrackSize = size().expandedTo(minimumSizeHint());
    setMinimumSize(m_MinTrackSize);
    layout()->activate();
}

void ScriptEditorDlg::fillCommandList()
{
    QSignalBlocker block(m_CommandList);
    m_CommandList->clear();
    QStringList shortNames, templates;
    for (int i = 0; i < m_Commands.count && i < static_cast<int>(m_Commands.entries.size()); ++i) {
        const TscCommandEntry& e = m_Commands.entries[static_cast<size_t>(i)];
        shortNames << text::fromBytes(text::fieldText(e.shortName, sizeof e.shortName));
        templates << text::fromBytes(script::InsertTemplate(e));
        const std::string line = std::string(text::fieldText(e.code, sizeof e.code)) + "  -  " +
                                 std::string(text::fieldText(e.shortName, sizeof e.shortName));
        auto* item = new QListWidgetItem(text::fromBytes(line));
        // The catalogue index travels with the line when the user reorders the list.
        item->setData(Qt::UserRole, i);
        m_CommandList->addItem(item);
    }
    // The selected command's name and template show in place of the catalogue's widest.
    KeepRoomForWidest(static_cast<QLabel*>(m_controls[IDC_SHORT_NAME]), shortNames);
    KeepRoomForWidest(static_cast<QLabel*>(m_controls[IDC_TEMPLATE]), templates);
}

void ScriptEditorDlg::clearSlots()
{
    for (int n = 0; n < kSlotCount; ++n) {
        m_slotLabel[n]->clear();
        m_slotValue[n]->clear();
        // A field with no label yet is read by its place; with one, by the label's text.
        m_slotValue[n]->setAccessibleName(QStringLiteral("Argument %1").arg(n + 1));
        m_slotButton[n]->setText(QString());
        m_slotButton[n]->setAccessibleName(QString());
        m_slotButton[n]->hide();
        m_slotCombo[n]->hide();
        m_slotPicture[n]->hide();
        m_slotValue[n]->show();
    }
    m_controls[IDC_COMMAND]->setEnabled(false);
}

void ScriptEditorDlg::buildLayout()
{
    // Left the text with its buttons below it (and the text-box preview above it while it is
    // shown); right the details pane, which keeps its width: only the text grows with the
    // window. The pane reaches the window's edges, its boxes keep their distance inside it.
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(7, 7, 4, 6);
    column->setSpacing(7);
    // A hidden preview takes no room, and the gap below it goes with it.
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(8);
    textColumn->addWidget(m_Preview, 0, Qt::AlignHCenter);
    textColumn->addWidget(m_RichEdit, 1);
    column->addLayout(textColumn, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    for (int id : {IDC_CHECK_SYNTAX, IDC_SAVE, IDC_CLOSE})
        buttons->addWidget(m_controls[id]);
    buttons->addStretch(1);
    for (int id : {IDC_TOGGLE_TEXTBOX, IDC_COMMAND})
        buttons->addWidget(m_controls[id]);
    // The details button says what it will do, in the longer of its texts when the pane is
    // hidden: it keeps room for that one so that it does not jump.
    auto* details = static_cast<QPushButton*>(m_controls[IDC_HIDE_DETAILS]);
    const QString shown = details->text();
    details->setText(QStringLiteral("Show Command Details"));
    details->setMinimumWidth(std::max(170, details->sizeHint().width()));
    details->setText(shown);
    buttons->addWidget(details);
    column->addLayout(buttons);
    top->addLayout(column, 1);

    auto* pane = static_cast<QFrame*>(m_controls[IDC_DETAILS_FRAME]);
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* paneLayout = new QVBoxLayout(pane);
    const QMargins paneMargins(4, 4, 8, 4);
    paneLayout->setContentsMargins(paneMargins);
    paneLayout->setSpacing(4);
    // At least its own width, more where a larger font needs it: never less than its
    // controls need (a minimum set on the pane itself would let the window squeeze it).
    paneLayout->addStrut(kPaneWidth - paneMargins.left() - paneMargins.right());
    auto* selected = static_cast<QGroupBox*>(m_controls[IDC_SELECTED_GROUP]);
    auto* grid = new QGridLayout(selected);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    constexpr int kAllColumns = 4;   // caption, value, its button, room
    grid->setColumnStretch(3, 1);
    grid->addWidget(m_controls[IDC_COMMAND_CAPTION], 0, 0);
    grid->addWidget(m_controls[IDC_SHORT_NAME], 0, 1, 1, kAllColumns - 1);
    grid->addWidget(m_controls[IDC_DESCRIPTION_CAPTION], 1, 0, 1, kAllColumns);
    // A description takes three lines at least, and more when it needs them; its width is
    // the pane's, whatever its text.
    auto* description = m_controls[IDC_DESCRIPTION];
    description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    description->setMinimumHeight(3 * description->fontMetrics().lineSpacing());
    static_cast<QLabel*>(description)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(description, 2, 0, 1, kAllColumns);
    grid->addWidget(m_controls[IDC_DETAILS_CAPTION], 3, 0, 1, kAllColumns);
    grid->addWidget(m_controls[IDC_TEMPLATE], 4, 0, 1, kAllColumns);
    // The pane keeps its width as the caret moves: the places of the values and of the
    // buttons stay reserved while a command has no value or no button there. The buttons
    // are narrower than the style's least push button, as wide as their longer text needs.
    constexpr int kValueWidth = 120;
    int buttonWidth = 64;
    QStyle* style = m_slotButton[0]->style();
    const int buttonFrame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, m_slotButton[0]) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_slotButton[0]);
    for (const QString& caption : {QStringLiteral("Sound"), QStringLiteral("Music")})
        buttonWidth = std::max(buttonWidth, m_slotButton[0]->fontMetrics().horizontalAdvance(caption) + buttonFrame);
    grid->setColumnMinimumWidth(1, kValueWidth);
    grid->setColumnMinimumWidth(2, buttonWidth);
    for (int n = 0; n < kSlotCount; ++n) {
        const int row = 5 + n;
        const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
        grid->addWidget(m_slotLabel[n], row, 0, Qt::AlignTop);
        // The value, the picture of a tile or face and the drop-down share one place: a
        // slot shows one of them.
        m_slotValue[n]->setFixedSize(kValueWidth, 46);
        m_slotPicture[n]->setFixedSize(48, 48);
        m_slotCombo[n]->setFixedWidth(kValueWidth);
        grid->addWidget(m_slotValue[n], row, 1, topLeft);
        grid->addWidget(m_slotPicture[n], row, 1, topLeft);
        grid->addWidget(m_slotCombo[n], row, 1, topLeft);
        m_slotButton[n]->setFixedWidth(buttonWidth);
        grid->addWidget(m_slotButton[n], row, 2, topLeft);
        grid->setRowMinimumHeight(row, 48);
    }
    paneLayout->addWidget(selected);
    auto* available = m_controls[IDC_AVAILABLE_GROUP];
    auto* listLayout = new QVBoxLayout(available);
    listLayout->addWidget(m_CommandList);
    paneLayout->addWidget(available, 1);
    top->addWidget(pane);
}

void ScriptEditorDlg::OnHideDetails()
{
    auto* button = static_cast<QPushButton*>(m_controls[IDC_HIDE_DETAILS]);
    QWidget* pane = m_controls[IDC_DETAILS_FRAME];
    QRect frame = geometry();
    if (m_DetailsShown) {
        button->setText(QStringLiteral("Show Command Details"));
        // The window narrows by the pane, and so does the smallest size the user may drag
        // it to: the text keeps its width.
        m_paneWidth = pane->width();
        setMinimumSize(std::max(1, m_MinTrackSize.width() - m_paneWidth), m_MinTrackSize.height());
        pane->hide();
        frame.setRight(frame.right() - m_paneWidth);
    } else {
        button->setText(QStringLiteral("Hide Command Details"));
        pane->show();
        frame.setRight(frame.right() + m_paneWidth);
    }
    button->setAccessibleName(button->text());
    m_DetailsShown = !m_DetailsShown;
    setGeometry(frame);
    if (m_DetailsShown)
        setMinimumSize(m_MinTrackSize);
    // Whoever asked sees the controls where they now stand.
    layout()->activate();
}

const std::string& ScriptEditorDlg::controlText() const
{
    if (m_modelTextStale) {
        m_modelText = script::scriptBytesOf(m_RichEdit->document()->toRawText());
        m_modelTextStale = false;
    }
    return m_modelText;
}

bool ScriptEditorDlg::MaybeSaveChanges()
{
    if (!m_Unsaved)
        return true;
    // The question may come while the window is hidden (at quit, or when the mod is left):
    // it names the file it is about.
    switch (ui::messageBox(this, QStringLiteral("Do you want to save your changes?\n\n%1").arg(text::fromPath(m_ScriptPath)),
                           ui::caption(), ui::Buttons::YesNoCancel, ui::Icon::Question)) {
    case ui::Answer::Yes: return SaveScript();
    // No only means "do not save": the edit goes when the window closes or another text
    // replaces it, never while a later question can still cancel what asked.
    case ui::Answer::No: return true;
    default: return false;
    }
}

void ScriptEditorDlg::DiscardChanges()
{
    if (!m_Unsaved)
        return;
    putTextUnedited(controlTextOf(m_ScriptText));
    m_RichEdit->moveCursor(QTextCursor::Start);
}

bool ScriptEditorDlg::OpenScript(const std::string& path, int mapIndex)
{
    // A catalogue refused for its size leaves commands unknown to the checks and colours:
    // the user who opens a script is told which file and why, once for each refusal.
    if (!m_Commands.refusal().empty() && m_Commands.refusal() != m_shownCatalogueRefusal) {
        m_shownCatalogueRefusal = m_Commands.refusal();
        ui::messageBox(this, text::fromPath(m_shownCatalogueRefusal), ui::caption(),
                       ui::Buttons::Ok, ui::Icon::Warning);
    }
    if (!MaybeSaveChanges())
        return false;
    // Read and decode first: a file that cannot be read leaves the open script as it was.
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Script);
    if (!bytes) {
        // The reason goes into the box: the console line alone would leave the user guessing.
        const QString why =
            tolva::fs::lastReadFailure() == tolva::fs::FileProblem::TooLarge
                ? text::fromPath(tolva::fs::lastRefusalMessage())
                : QStringLiteral("The file \"%1\" could not be opened: it %2.")
                      .arg(text::fromPath(path),
                           text::fromPath(tolva::fs::problemText(tolva::fs::readProblem(
                               path, tolva::fs::sizeLimit(tolva::fs::FileKind::Script).maxBytes))));
        ui::messageBox(this, why, ui::caption(), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
    std::string decoded(bytes->begin(), bytes->end());
    DecodeTscInPlace(decoded);

    if (previewShown())
        OnToggleTextbox();
    m_loading = true;
    m_ScriptPath = path;
    m_OwnerMapEditor.clear();
    m_ownerMarkModified = nullptr;
    setWindowTitle(QStringLiteral("Script Editor - %1").arg(text::fromPath(path)));
    m_FileLength = static_cast<int>(decoded.size());
    m_diskText = decoded;
    m_ScriptText = std::move(decoded);
    m_ScriptLength = static_cast<int>(m_ScriptText.size());
    m_MapIndex = mapIndex;
    const ModConfigResource& mod = g_OpenMod.config;
    // The script belongs to a map of a mod, not to a position in its list: the main window
    // may reorder, delete and rename maps while it is open.
    m_mapFile.clear();
    m_mapModPath.clear();
    if (mapIndex >= 0 && mapIndex < static_cast<int>(mod.mapCount())) {
        const char* file = mod.maps[static_cast<size_t>(mapIndex)].file;
        if (text::fieldText(file, sizeof mod.maps[0].file) != tolva::model::kEmptyMapFile) {
            m_mapFile = std::string(text::fieldText(file, sizeof mod.maps[0].file));
            m_mapModPath = mod.path;
        }
        StageRecord record;
        record.FromModMap(mod.maps[static_cast<size_t>(mapIndex)], mod);
        m_Map.load(record);   // only the NPC names of the details pane use it
    }
    // The names and commands of the mod as it is now.
    m_NpcNames->Refresh();
    fillCommandList();
    // The lines the control shows first (and some more) are coloured at once; the rest
    // follows in the idle time.
    const int lines = m_RichEdit->viewport()->height() / std::max(1, m_RichEdit->fontMetrics().lineSpacing());
    m_highlighter->replaceText(lines + 16, [&] { m_RichEdit->setPlainText(controlTextOf(m_ScriptText)); });
    m_RichEdit->moveCursor(QTextCursor::Start);
    m_modelTextStale = true;
    m_Unsaved = false;
    m_loading = false;
    // The preview reads the control's text, as the script's bytes.
    m_Preview->setScript(&m_ScriptText, [this]() -> const std::string& { return controlText(); });
    m_Preview->setFastForward(0);
    // Nothing of the previous script stays under the caret.
    clearDetails();
    return true;
}

namespace {
// The map file name of a map's script path ("<mod>/Stage/<name>.tsc"), or nothing.
std::string mapFileOfScript(const std::string& path, const std::string& modPath)
{
    const std::string stage = modPath + "/Stage/";
    static constexpr std::string_view kSuffix = ".tsc";
    if (path.size() <= stage.size() + kSuffix.size() || path.compare(0, stage.size(), stage) != 0 ||
        !text::equalsNoCase(std::string_view(path).substr(path.size() - kSuffix.size()), kSuffix))
        return {};
    return path.substr(stage.size(), path.size() - stage.size() - kSuffix.size());
}
} // namespace

void ScriptEditorDlg::ScriptMoved(const std::string& oldPath, const std::string& newPath)
{
    // A map renamed: the script's map keeps being that map under its new name.
    if (!m_mapFile.empty() && m_mapModPath == g_OpenMod.config.path) {
        const std::string oldFile = mapFileOfScript(oldPath, m_mapModPath);
        const std::string newFile = mapFileOfScript(newPath, m_mapModPath);
        if (!oldFile.empty() && !newFile.empty() && text::equalsNoCase(oldFile, m_mapFile))
            m_mapFile = newFile;
    }
    if (m_ScriptPath.empty() || m_ScriptPath != oldPath)
        return;
    m_ScriptPath = newPath;
    setWindowTitle(QStringLiteral("Script Editor - %1").arg(text::fromPath(newPath)));
}

int ScriptEditorDlg::mapIndex() const
{
    // Without a map of the list (no map, or a position outside the list) the index stands
    // as it was given.
    if (m_mapFile.empty())
        return m_MapIndex;
    const ModConfigResource& mod = g_OpenMod.config;
    if (m_mapModPath != mod.path)
        return -1;
    auto names = [&](int i) {
        const char* file = mod.maps[static_cast<size_t>(i)].file;
        return text::equalsNoCase(m_mapFile, text::fieldText(file, sizeof mod.maps[0].file));
    };
    const int count = static_cast<int>(mod.mapCount());
    if (m_MapIndex >= 0 && m_MapIndex < count && names(m_MapIndex))
        return m_MapIndex;
    for (int i = 0; i < count; ++i)
        if (names(i))
            return i;
    return -1;
}

void ScriptEditorDlg::FollowMapList() { m_MapIndex = mapIndex(); }

void ScriptEditorDlg::CloseScript()
{
    if (previewShown())
        OnToggleTextbox();
    m_ScriptPath.clear();
    m_ScriptText.clear();
    m_diskText.clear();
    m_ScriptLength = 0;
    m_MapIndex = -1;
    m_mapFile.clear();
    m_mapModPath.clear();
    m_OwnerMapEditor.clear();
    m_ownerMarkModified = nullptr;
    putTextUnedited(QString());
    setWindowTitle(QStringLiteral("Script Editor"));
    hide();
}

void ScriptEditorDlg::putTextUnedited(const QString& text)
{
    m_loading = true;
    m_RichEdit->setPlainText(text);
    m_loading = false;
    m_modelTextStale = true;
    m_Unsaved = false;
    m_Preview->markTextStale();
    clearDetails();
}

void ScriptEditorDlg::clearDetails()
{
    clearSlots();
    for (int id : {IDC_SHORT_NAME, IDC_DESCRIPTION, IDC_TEMPLATE}) {
        static_cast<QLabel*>(m_controls[id])->clear();
        m_controls[id]->setAccessibleName(QString());
    }
    m_CommandIndex = -1;
    m_CommandStart = -1;
    m_CommandLength = 0;
    m_CommandReadLength = 0;
    m_ArgValues.fill(0);
    m_ReadValues.fill(0);
}

void ScriptEditorDlg::SetOwnerMapEditor(QObject* editor, std::function<void()> markModified)
{
    m_OwnerMapEditor = editor;
    m_ownerMarkModified = std::move(markModified);
}

bool ScriptEditorDlg::CheckSyntax(int start)
{
    if (std::optional<ScriptError> error = FindScriptError(controlText(), start, m_Commands))
        throw *error;
    return true;
}

void ScriptEditorDlg::OnCheckSyntax()
{
    int start = 0;
    for (;;) {
        try {
            CheckSyntax(start);
            if (start == 0)
                ui::messageBox(this, QStringLiteral("No Syntax Errors."), ui::caption());
            break;
        } catch (const ScriptError& error) {
            // The fault may lie past the end of the text (an argument cut short).
            const int n = static_cast<int>(controlText().size());
            QTextCursor cursor = m_RichEdit->textCursor();
            cursor.setPosition(std::min(error.position, n));
            cursor.setPosition(std::min(error.position + error.length, n), QTextCursor::KeepAnchor);
            m_RichEdit->setTextCursor(cursor);
            if (ui::messageBox(this, text::fromBytes(error.message), QStringLiteral("Syntax Error"),
                               ui::Buttons::OkCancel) != ui::Answer::Ok)
                break;
            start = error.position + error.length;
        }
    }
    m_RichEdit->setFocus();
}

bool ScriptEditorDlg::SaveScript()
{
    // A script file holds Windows-1252 bytes: a character it cannot hold would be saved as
    // "?". Nothing is written; the first such character is selected for the user to change.
    {
        QString control = m_RichEdit->document()->toRawText();
        control.remove(QChar(0x2028)).remove(QChar(0x2029));   // line breaks, saved as such
        const QString lost = text::notWindows1252(control);
        if (!lost.isEmpty()) {
            const QString raw = m_RichEdit->document()->toRawText();
            const qsizetype at = raw.indexOf(QStringView(lost).left(lost[0].isHighSurrogate() && lost.size() > 1 ? 2 : 1));
            if (at >= 0) {
                QTextCursor cursor = m_RichEdit->textCursor();
                cursor.setPosition(static_cast<int>(at));
                cursor.setPosition(static_cast<int>(at + (raw[at].isHighSurrogate() ? 2 : 1)), QTextCursor::KeepAnchor);
                m_RichEdit->setTextCursor(cursor);
            }
            ui::messageBox(this,
                           QStringLiteral("The script was not saved: script files cannot hold the characters \"%1\". "
                                          "Change or remove them, then save again.\n\n%2")
                               .arg(lost, text::fromPath(m_ScriptPath)),
                           ui::caption(), ui::Buttons::Ok, ui::Icon::Warning);
            return false;
        }
    }
    try {
        CheckSyntax(0);
    } catch (const ScriptError& error) {
        const QString question =
            QStringLiteral("Found a script error:\n\n\"%1\"\n\nAre you sure you want to save?").arg(text::fromBytes(error.message));
        if (ui::messageBox(this, question, ui::caption(), ui::Buttons::YesNo) != ui::Answer::Yes)
            return false;
    }
    // Another editor of the same file (the main window's and a map tab's may both hold a
    // map's script), or another program, may have written it since this editor read or
    // wrote it: its lines are not dropped without a question.
    if (!fileUnchangedOnDisk()) {
        const QString question =
            QStringLiteral("The file \"%1\" has been changed since this editor loaded or last saved it, "
                           "by another editor or program.\n\nDo you want to overwrite it with the text of this editor?")
                .arg(text::fromPath(m_ScriptPath));
        if (ui::messageBox(this, question, ui::caption(), ui::Buttons::YesNo,
                           ui::Icon::Warning) != ui::Answer::Yes)
            return false;
    }
    std::string saved = savedTextOf(controlText());
    m_ScriptLength = static_cast<int>(saved.size());
    m_ScriptText = saved;
    const bool written = SaveTscFile(m_ScriptPath, m_ScriptText, g_Options.clearReadOnly);
    if (written) {
        m_diskText = m_ScriptText;
        m_Unsaved = false;
        if (m_OwnerMapEditor && m_ownerMarkModified)
            m_ownerMarkModified();
    } else {
        // Why: a link, a folder or a read-only file in the script's place, or what the
        // system said (a full disk, a read-only file system).
        QString message = QStringLiteral("Error writing to file!");
        message += QStringLiteral("\n\n\"%1\" %2.").arg(
            text::fromPath(m_ScriptPath), text::fromPath(tolva::fs::writeProblemText(m_ScriptPath, g_Options.clearReadOnly)));
        ui::messageBox(this, message, ui::caption());
    }

    // A map's script is compiled into its map.
    if (m_ScriptPath.find("Stage") != std::string::npos) {
        size_t slash = m_ScriptPath.rfind('/');
        if (slash == std::string::npos)
            slash = m_ScriptPath.rfind('\\');
        std::string title = slash == std::string::npos ? m_ScriptPath : m_ScriptPath.substr(slash + 1);
        title = title.substr(0, title.find('.'));
        const ModConfigResource& mod = g_OpenMod.config;
        for (int i = 0; i < static_cast<int>(mod.mapCount()); ++i) {
            const char* file = mod.maps[static_cast<size_t>(i)].file;
            if (text::equalsNoCase(title, text::fieldText(file, sizeof mod.maps[0].file))) {
                if (written)
                    CompileMaps(mod, i, 1);
                break;
            }
        }
    }
    return written;
}

bool ScriptEditorDlg::fileUnchangedOnDisk() const
{
    std::optional<std::vector<uint8_t>> bytes = tolva::fs::readFile(m_ScriptPath, tolva::fs::FileKind::Script);
    // A file that is gone holds nobody's lines; one grown past what a script may be is
    // somebody else's.
    if (!bytes)
        return tolva::fs::lastReadFailure() != tolva::fs::FileProblem::TooLarge;
    std::string decoded(bytes->begin(), bytes->end());
    DecodeTscInPlace(decoded);
    return decoded == m_diskText;
}

void ScriptEditorDlg::OnSave() { SaveScript(); }

void ScriptEditorDlg::ColorizeScript(bool) { m_highlighter->catalogueChanged(); }

void ScriptEditorDlg::OnScriptChange(int position, int removed, int added)
{
    if (m_highlighter && m_highlighter->busy())
        return;
    m_modelTextStale = true;
    if (!m_loading && (removed > 0 || added > 0))
        m_Unsaved = true;
    // A change at or before the command shown moves or removes it: Command... would write
    // at a position that no longer holds it. The caret tracking finds it again.
    if (m_CommandIndex >= 0 && position <= m_CommandStart + std::max({4, m_CommandLength, m_CommandReadLength}))
        clearDetails();
    // The copy is read again when the preview next needs it, shown or not.
    m_Preview->markTextStale();
    if (previewShown())
        m_Preview->JumpToEvent(m_Preview->m_Event);
}

std::string ScriptEditorDlg::documentBytes(int from, int length) const
{
    // Reads only the characters asked for: the caret moves on every key, and the whole text
    // of a long script is not copied for that.
    const QTextDocument* document = m_RichEdit->document();
    const int end = std::min(from + length, document->characterCount() - 1);
    std::string out;
    for (int i = std::max(from, 0); i < end; ++i)
        out.push_back(script::scriptByteOf(document->characterAt(i)));
    return out;
}

std::pair<int, int> ScriptEditorDlg::commandBeforeCaret(int c) const
{
    if (c <= 0)
        return {-1, -1};
    // The last '<' before the caret, looked for line by line backwards.
    int s = -1;
    for (QTextBlock b = m_RichEdit->document()->findBlock(c - 1); b.isValid() && s < 0; b = b.previous()) {
        const QString line = b.text();
        const int limit = std::min(c - 1 - b.position(), static_cast<int>(line.size()) - 1);
        if (limit < 0)
            continue;
        const int k = static_cast<int>(line.lastIndexOf(QLatin1Char('<'), limit));
        if (k >= 0)
            s = b.position() + k;
    }
    if (s < 0)
        return {-1, -1};
    return {s, m_Commands.FindCommand(documentBytes(s, 4))};
}

bool ScriptEditorDlg::playEventAtCaret(int c, bool commandBefore)
{
    // The event under the caret restarts in the preview; with no event before the caret
    // there is nothing to fast-forward to.
    const std::string& model = controlText();
    const size_t e = c > 0 ? model.rfind('#', static_cast<size_t>(c - 1)) : std::string::npos;
    if (e != std::string::npos)
        m_Preview->JumpToEvent(ParseFixedNumber(std::string_view(model).substr(e + 1), 4));
    m_Preview->setFastForward(0);
    // Behind a command, the commands of the event before the caret run at once.
    if (e != std::string::npos && commandBefore) {
        const auto first = model.begin() + static_cast<std::ptrdiff_t>(e);
        const auto last = model.begin() + std::min<std::ptrdiff_t>(c, static_cast<std::ptrdiff_t>(model.size()));
        m_Preview->setFastForward(m_Preview->fastForward() + static_cast<int>(std::count(first, last, '<')));
    }
    return e != std::string::npos;
}

void ScriptEditorDlg::OnScriptSelChange()
{
    const int c = m_RichEdit->textCursor().selectionStart();
    if (c <= 0)
        return;
    const auto [s, index] = commandBeforeCaret(c);
    playEventAtCaret(c, index >= 0);
    if (index < 0)
        return;
    m_CommandStart = s;
    m_CommandIndex = index;
    ShowCommandDetails(index, s + 4);
}

void ScriptEditorDlg::ShowCommandDetails(int index, int textPosition)
{
    if (index < 0 || index >= m_Commands.count)
        return;
    const TscCommandEntry& entry = m_Commands.entries[static_cast<size_t>(index)];
    script::DetailsContext context;
    context.mod = !g_OpenMod.config.path.empty() ? &g_OpenMod.config : nullptr;
    FollowMapList();
    context.mapIndex = m_MapIndex;
    context.map = &m_Map;
    context.npcNames = m_NpcNames.get();
    context.playSoundOnCaret = g_Options.playSoundOnCaret;
    context.soundCount = g_SynthraSoundCount;
    // The walk reads at most every argument of the entry from the text position on.
    const std::string arguments = textPosition < 0 ? std::string() : documentBytes(textPosition, 5 * tolva::model::kTscMaxArgs + 4);
    const script::CommandDetails details =
        script::DescribeCommand(entry, arguments, textPosition < 0 ? -1 : 0, context);

    static_cast<QLabel*>(m_controls[IDC_SHORT_NAME])->setText(text::fromBytes(details.shortName));
    static_cast<QLabel*>(m_controls[IDC_DESCRIPTION])->setText(text::fromBytes(details.description));
    clearSlots();
    if (textPosition != -1) {
        m_controls[IDC_COMMAND]->setEnabled(entry.inspectDlgIdx != 0);
        m_ArgValues = details.argValues;
        m_CommandLength = details.commandLength;
        m_CommandReadLength = details.readLength;
        m_ReadValues = details.readValues;
        for (size_t n = 0; n < details.argSlots.size(); ++n) {
            const script::ArgumentSlot& slot = details.argSlots[n];
            m_slotLabel[n]->setText(text::fromBytes(slot.label));
            m_slotValue[n]->setPlainText(text::fromBytes(slot.value));
            m_slotValue[n]->selectAll();
            m_slotValue[n]->setAlignment(Qt::AlignHCenter);
            m_slotValue[n]->moveCursor(QTextCursor::Start);
            if (!m_slotLabel[n]->text().isEmpty())
                m_slotValue[n]->setAccessibleName(m_slotLabel[n]->text());
            m_slotValue[n]->setVisible(slot.valueShown);
            if (slot.button != script::ArgumentSlot::Button::None) {
                const QString caption = slot.button == script::ArgumentSlot::Button::Sound ? QStringLiteral("Sound")
                                                                                          : QStringLiteral("Music");
                m_slotButton[n]->setText(caption);
                m_slotButton[n]->setAccessibleName(caption);
                m_slotButton[n]->show();
                m_SlotSound[n] = slot.slotSound;
                if (slot.previewNow)
                    PreviewSoundOrMusic(slot.slotSound);
            }
            if (slot.pictureShown) {
                m_slotPicture[n]->show();
                if (slot.picture.surface >= 0)
                    ShowArgumentSurface(static_cast<int>(n), slot.picture.surface, slot.picture.cell,
                                        slot.picture.cellWidth, slot.picture.cellHeight);
                else
                    ShowArgumentImage(static_cast<int>(n), slot.picture.sheet, slot.picture.cell,
                                      slot.picture.cellWidth, slot.picture.cellHeight);
            }
        }
    }
    static_cast<QLabel*>(m_controls[IDC_TEMPLATE])->setText(text::fromBytes(details.insertTemplate));
    for (int id : {IDC_SHORT_NAME, IDC_DESCRIPTION, IDC_TEMPLATE})
        m_controls[id]->setAccessibleName(static_cast<QLabel*>(m_controls[id])->text());
}

bool ScriptEditorDlg::ShowArgumentImage(int slot, const std::string& sheetPath, int cell, int cellWidth, int cellHeight)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    // A sheet that does not load stays empty; its decode comes out of the mod's picture
    // budget, and only the frame's picture is kept.
    TolvaBitMap sheet;
    sheet.Load(sheetPath, g_OpenMod.pictureBudget);
    return showCell(slot, sheet.bitmap(), sheetPath, cell, cellWidth, cellHeight);
}

bool ScriptEditorDlg::ShowArgumentSurface(int slot, int surface, int cell, int cellWidth, int cellHeight)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const TolvaBitMap* picture = g_OpenMod.Surface(surface);
    std::string name = "surface " + std::to_string(surface);
    for (const SurfaceFile& s : g_SurfaceFiles)
        if (s.id == surface)
            name = s.name;
    return showCell(slot, picture ? picture->bitmap() : tolva::gfx::Bitmap(), name, cell, cellWidth, cellHeight);
}

bool ScriptEditorDlg::showCell(int slot, const tolva::gfx::Bitmap& sheet, const std::string& sheetName, int cell,
                               int cellWidth, int cellHeight)
{
    QLabel* frame = m_slotPicture[static_cast<size_t>(slot)];
    m_SlotImages[static_cast<size_t>(slot)] = QPixmap();
    frame->clear();
    // A sheet narrower than one cell has no cells to show.
    if (sheet.isNull() || cellWidth <= 0 || cellHeight <= 0 || sheet.width() < cellWidth) {
        tolva::console::printf("Failed to load \"%s\"!\r\n", sheetName.c_str());
        return false;
    }
    const QSize size = frame->contentsRect().size().isEmpty() ? frame->size() : frame->contentsRect().size();
    QPixmap picture(size);
    picture.fill(Qt::white);
    const int perRow = sheet.width() / cellWidth;
    const int column = cell >= 0 ? cell % perRow : 0;
    const int row = cell >= 0 ? cell / perRow : 0;
    const QRect source(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
    // A cell beyond the sheet, or a negative cell number, draws nothing.
    if (cell >= 0 && QRect(0, 0, sheet.width(), sheet.height()).contains(source)) {
        QPainter painter(&picture);
        const QImage image = sheet.displayImage();
        if (cellWidth == cellHeight) {
            painter.drawImage(QRect(QPoint(0, 0), size), image, source);
        } else {
            const int top = size.height() / 2 - size.width() / 2;
            painter.drawImage(QRect(0, top, size.width(), size.width() / 2), image, source);
        }
    }
    m_SlotImages[static_cast<size_t>(slot)] = picture;
    frame->setPixmap(picture);
    return true;
}

void ScriptEditorDlg::PreviewSoundOrMusic(int number)
{
    if (number < g_SynthraSoundCount) {
        PlaySoundEffect(number, 1);
        return;
    }
    if (g_musicPreview.brelodyIsPlaying && g_musicPreview.brelodyIsPlaying()) {
        if (g_musicPreview.brelodyStop)
            g_musicPreview.brelodyStop();
    } else if (g_musicPreview.playModMusic) {
        g_musicPreview.playModMusic(number - g_SynthraSoundCount);
    }
}

int ScriptEditorDlg::FindTransferMap(int event) const { return transferMapIn(m_Commands, m_ScriptText, event); }

int ScriptEditorDlg::FindTransferMapInText(int event) const { return transferMapIn(m_Commands, controlText(), event); }

int ScriptEditorDlg::transferMapIn(const TscCommandInfo& commands, const std::string& script, int event)
{
    if (script.empty())
        return -1;
    std::string found;
    if (!TscCommandInfo::FindCommandOfKind(commands, script, event, TSC_KIND_TRANSFER, found))
        return -1;
    const int index = commands.FindCommand(std::string_view(found).substr(0, std::min<size_t>(found.size(), 4)));
    if (index < 0)
        return -1;
    const TscCommandEntry& entry = commands.entries[static_cast<size_t>(index)];
    const int args = std::min(4, std::clamp(entry.argCount, 0, tolva::model::kTscMaxArgs));
    for (int i = 0; i < args; ++i) {
        if (entry.argTypes[i] != TSC_ARG_MAP)
            continue;
        const size_t at = 4 + 5 * static_cast<size_t>(i);
        return at < found.size() ? ParseFixedNumber(std::string_view(found).substr(at), 4) : 0;
    }
    return -1;
}

void ScriptEditorDlg::OnCommandListSelChange()
{
    QListWidgetItem* item = m_CommandList->currentItem();
    if (item)
        ShowCommandDetails(item->data(Qt::UserRole).toInt(), -1);
}

void ScriptEditorDlg::OnCommandListDblClk()
{
    QListWidgetItem* item = m_CommandList->currentItem();
    if (!item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_Commands.count)
        return;
    const char* code = m_Commands.entries[static_cast<size_t>(index)].code;
    m_RichEdit->textCursor().insertText(text::fromBytes(std::string_view(code, strnlen(code, 8))));
    m_RichEdit->setFocus();
}

void ScriptEditorDlg::OnContextMenu(const QPoint& globalPos)
{
    const QPoint local = m_CommandList->viewport()->mapFromGlobal(globalPos);
    if (!m_CommandList->viewport()->rect().contains(local))
        return;
    if (QListWidgetItem* item = m_CommandList->itemAt(local))
        m_CommandList->setCurrentItem(item);
    // The menu's items carry their handlers: the chosen one has run when the menu returns.
    ui::host().popupMenu(*m_TscOptions, globalPos + QPoint(1, 0));
}

void ScriptEditorDlg::OnReorderCommands()
{
    m_CommandList->m_DragEnabled = !m_CommandList->m_DragEnabled;
    m_reorderAction->setText(m_CommandList->m_DragEnabled ? QStringLiteral("&Save Command Order")
                                                          : QStringLiteral("&Reorder Commands"));
}

bool ScriptEditorDlg::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_CommandList || watched == m_CommandList->viewport()) && event->type() == QEvent::ContextMenu) {
        OnContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ScriptEditorDlg::OnDropFiles(const QStringList& paths)
{
    // A dropped file is opened as the script of the mod's first map.
    if (paths.size() == 1)
        OpenScript(QFile::encodeName(paths.front()).toStdString(), 0);
}

void ScriptEditorDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ScriptEditorDlg::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    OnDropFiles(paths);
    event->acceptProposedAction();
}

bool ScriptEditorDlg::closeWithQuestion()
{
    if (!MaybeSaveChanges())
        return false;
    // The window closes: an edit the user chose not to save goes with it.
    DiscardChanges();
    hide();
    return true;
}

void ScriptEditorDlg::accept() { reject(); }

void ScriptEditorDlg::reject()
{
    if (previewShown())
        OnToggleTextbox();
    closeWithQuestion();
}

bool ScriptEditorDlg::previewShown() const { return m_Preview && !m_Preview->isHidden(); }

void ScriptEditorDlg::OnToggleTextbox()
{
    if (previewShown()) {
        m_Preview->hide();
    } else {
        m_Preview->show();
        m_Preview->raise();
        // Edits made while it was hidden: the event under the caret plays from the text as
        // it is now, as the game shows it: the commands before the caret run at once, then
        // it types and waits (run silently through its waits it would end with an empty box).
        m_Preview->markTextStale();
        const int c = m_RichEdit->textCursor().selectionStart();
        if (!playEventAtCaret(c, commandBeforeCaret(c).second >= 0)) {
            // Before the first event: the first event of the text.
            const std::string& model = controlText();
            const size_t first = model.find('#');
            m_Preview->JumpToEvent(first == std::string::npos
                                       ? m_Preview->m_Event
                                       : ParseFixedNumber(std::string_view(model).substr(first + 1), 4));
            m_Preview->setFastForward(0);
        }
    }
    layout()->activate();
}

void ScriptEditorDlg::displayCommand()
{
    if (m_CommandIndex < 0 || m_CommandIndex >= m_Commands.count || m_CommandStart < 0)
        return;
    const TscCommandEntry& entry = m_Commands.entries[static_cast<size_t>(m_CommandIndex)];
    const std::string code(text::fieldText(entry.code, sizeof entry.code));
    // The command is written back only where it still stands.
    if (documentBytes(m_CommandStart, 4) != code.substr(0, 4)) {
        clearDetails();
        return;
    }
    if (entry.inspectDlgIdx != 1) {
        tolva::console::printf("fixme: ScriptEditorDlg::displayCommand() - Command \"%s\" has unhandled inspectDlgIdx '%d'.\r\n",
                               std::string(text::fieldText(entry.shortName, sizeof entry.shortName)).c_str(),
                               entry.inspectDlgIdx);
        return;
    }
    const ModConfigResource& mod = g_OpenMod.config;
    FollowMapList();
    int result = -1;
    std::string file;
    if (m_MapIndex >= 0 && m_MapIndex < static_cast<int>(mod.mapCount())) {
        const QVMOD_MAP_STRUCT& map = mod.maps[static_cast<size_t>(m_MapIndex)];
        file.assign(map.file, strnlen(map.file, sizeof map.file));
        StageRecord record;
        record.FromModMap(map, mod);
        TolvaMap probe;
        result = probe.load(record);
    }
    if (result != MAP_LOAD_OK && result != MAP_LOAD_TILES_CLEARED) {
        tolva::console::printf("fixme: ScriptEditorDlg::displayCommand() - Failed to load map # %04d (\"%s\") -- Error Code # %04d\r\n",
                               m_MapIndex, file.c_str(), result);
        return;
    }
    MapTransferDialog dialog(this);
    // The dialog starts from the values read on the command's own line, and its answer
    // replaces exactly the characters they were read from.
    dialog.m_MapIndex = m_ReadValues[0];
    dialog.m_EventNumber = m_ReadValues[1];
    dialog.m_X = m_ReadValues[2];
    dialog.m_Y = m_ReadValues[3];
    if (!dialog.Run())
        return;
    char replacement[64];
    std::snprintf(replacement, sizeof replacement, "%s%04d:%04d:%04d:%04d", code.c_str(), dialog.m_MapIndex,
                  dialog.m_EventNumber, dialog.m_X, dialog.m_Y);
    // The command as it stands is replaced: its code and the arguments read from the text,
    // however loosely they were written. A command cut short keeps the text after it (the
    // next line, the next event).
    const int span = std::max(4, m_CommandReadLength);
    const int length = m_RichEdit->document()->characterCount() - 1;
    QTextCursor cursor = m_RichEdit->textCursor();
    cursor.setPosition(std::min(m_CommandStart, length));
    cursor.setPosition(std::min(m_CommandStart + span, length), QTextCursor::KeepAnchor);
    cursor.insertText(text::fromBytes(replacement));
    m_RichEdit->setTextCursor(cursor);
}

void ScriptEditorDlg::closeEvent(QCloseEvent* event)
{
    // The close box does what Close does: a shown preview goes first.
    if (previewShown())
        OnToggleTextbox();
    if (!MaybeSaveChanges()) {
        event->ignore();
        return;
    }
    DiscardChanges();
    event->accept();
}

} // namespace tolva::script
