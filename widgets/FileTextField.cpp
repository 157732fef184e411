#include "widgets/FileTextField.h"

#include "platform/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QSizePolicy>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace tolva::widgets {

namespace {

// The characters left out as the note names them: one that shows nothing (a space other
// than the plain one, a zero-width or control character) by its code, as "<U+200B>"; a long
// list or tail by its start.
QString quoted(const QString& text)
{
    constexpr int kShown = 24;
    QString out;
    int shown = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (++shown > kShown)
            return out + QChar(0x2026);
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = n == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const bool blank = c != U' ' && (QChar::isSpace(c) || !QChar::isPrint(c) || QChar::isMark(c));
        if (blank)
            out += QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            out += QStringView(text).mid(i, n);
        i += n - 1;
    }
    return out;
}

// The text of `part` without the characters a game file cannot hold.
QString held(QStringView part)
{
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const qsizetype n = part[i].isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate() ? 2 : 1;
        const QString one = part.mid(i, n).toString();
        if (tolva::text::notWindows1252(one).isEmpty())
            out += one;
        i += n - 1;
    }
    return out;
}

// The field's validator: each change of the text is made into one the file can hold before
// the field takes it, and `said` is then told what the change lost ("\"日本\": not
// Windows-1252", empty when nothing is left out).
class FileText final : public QValidator {
public:
    using Said = std::function<void(const QString& said)>;
    FileText(QLineEdit* field, int maxLength, bool filter, Said said)
        : QValidator(field), m_max(maxLength), m_filter(filter), m_said(std::move(said)), m_before(field->text())
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { changed(text); });
    }

    // While set, a text is put into the field as it stands.
    bool loading = false;

    State validate(QString& input, int& pos) const override
    {
        if (input == m_before || loading)
            return Acceptable;
        // The run the change put in: what lies between the part both texts begin with and
        // the part both end with. What goes past the limit is cut from that run alone.
        const qsizetype common = std::min(input.size(), m_before.size());
        qsizetype head = 0;
        while (head < common && input[head] == m_before[head])
            ++head;
        qsizetype tail = 0;
        while (tail < common - head && input[input.size() - 1 - tail] == m_before[m_before.size() - 1 - tail])
            ++tail;
        if (head > 0 && input[head - 1].isHighSurrogate())
            --head;
        if (tail > 0 && input[input.size() - tail].isLowSurrogate())
            --tail;
        const auto kept = [this](QStringView part) { return m_filter ? held(part) : part.toString(); };
        const QString unheld = m_filter ? tolva::text::notWindows1252(input) : QString();
        const QString before = kept(QStringView(input).left(head));
        const QString after = kept(QStringView(input).right(tail));
        QString added = kept(QStringView(input).mid(head, input.size() - head - tail));
        const qsizetype room = std::max<qsizetype>(0, m_max - before.size() - after.size());
        const QString cut = added.mid(room);
        added.truncate(room);
        if (unheld.isEmpty() && cut.isEmpty())
            return Acceptable;
        m_unheld = unheld;
        m_cut = cut;
        input = before + added + after;
        pos = static_cast<int>(before.size() + added.size());
        return Acceptable;
    }

private:
    void changed(const QString& text)
    {
        // Keys left out one after another ("日", then "本") leave the text as it was and add
        // to the note; a change that loses nothing ends it, and one of the text starts it anew.
        if (m_unheld.isEmpty() && m_cut.isEmpty()) {
            m_shownUnheld.clear();
            m_shownCut.clear();
        } else if (text == m_before) {
            m_shownUnheld = tolva::text::notWindows1252(m_shownUnheld + m_unheld);
            m_shownCut += m_cut;
        } else {
            m_shownUnheld = m_unheld;
            m_shownCut = m_cut;
        }
        m_before = text;
        m_unheld.clear();
        m_cut.clear();
        QStringList said;
        if (!m_shownUnheld.isEmpty())
            said << QStringLiteral("\"%1\": not Windows-1252").arg(quoted(m_shownUnheld));
        if (!m_shownCut.isEmpty())
            said << QStringLiteral("\"%1\": past %2 characters").arg(quoted(m_shownCut)).arg(m_max);
        m_said(said.join(QStringLiteral("; ")));
    }

    int m_max;
    bool m_filter;   // whether the characters the file cannot hold are left out too
    Said m_said;
    QString m_before;           // the field's text since its last change
    mutable QString m_unheld;   // what the change being made lost, until the field takes it
    mutable QString m_cut;
    QString m_shownUnheld;   // what the note names
    QString m_shownCut;
};

// What one field left out, as the field's own note and accessible description say it.
QString leftOut(const QString& said)
{
    return said.isEmpty() ? QString() : QStringLiteral("Left out ") + said + u'.';
}

// Shows `text` in the note; an empty note is hidden (its line kept), so that an assistive
// tool finds nothing to read there, not the title of the group around it.
void say(QLabel* note, const QString& text)
{
    note->setText(text);
    note->setVisible(!text.isEmpty());
}

QLabel* makeNote(QWidget* parent, const QString& objectName)
{
    auto* note = new QLabel(parent);
    note->setObjectName(objectName);
    note->setWordWrap(true);
    // A long note wraps under the field instead of widening the window; an empty one keeps
    // its line, so that the controls below stay put when it speaks.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setRetainSizeWhenHidden(true);
    note->setSizePolicy(policy);
    note->setMinimumHeight(note->fontMetrics().height());
    note->hide();
    return note;
}

void keepOnly(QLineEdit* field, int maxLength, FileText::Said said, bool filter = true)
{
    field->setMaxLength(32767);   // QLineEdit's largest: the validator keeps the limit
    field->setValidator(new FileText(field, maxLength, filter, std::move(said)));
}

// The reports of the fields that share a note, the latest last: the note says the latest;
// when that field's next change loses nothing, the one before it shows again.
class SharedNote final : public QObject {
public:
    explicit SharedNote(QLabel* note) : QObject(note), m_note(note) {}

    void report(QLineEdit* field, const QString& said)
    {
        std::erase_if(m_reports, [field](const auto& report) { return report.first == field; });
        if (!said.isEmpty())
            m_reports.emplace_back(field, said);
        say(m_note, m_reports.empty() ? QString() : m_reports.back().second);
    }

    void add(const NamedFileText& f)
    {
        QLineEdit* field = f.field;
        const QString name = f.name;
        keepOnly(field, f.maxLength, [this, field, name](const QString& said) {
            report(field, said.isEmpty() ? QString() : name + QStringLiteral(": left out ") + said + u'.');
            // The field's name is read with it already.
            field->setAccessibleDescription(leftOut(said));
        });
        connect(field, &QObject::destroyed, this, [this, field] { report(field, QString()); });
    }

private:
    QLabel* m_note;
    std::vector<std::pair<QLineEdit*, QString>> m_reports;
};

}   // namespace

QLabel* KeepOnlyFileText(QLineEdit* field, int maxLength)
{
    QLabel* note = makeNote(field->parentWidget(), field->objectName() + QStringLiteral("-note"));
    // Short enough for one line by a narrow field: the note stands in the field's own row,
    // and a screen reader reads it after the field's name.
    keepOnly(field, maxLength, [field, note](const QString& said) {
        say(note, leftOut(said));
        field->setAccessibleDescription(leftOut(said));
    });
    return note;
}

QLabel* KeepOnlyFileText(const std::vector<NamedFileText>& fields, QWidget* parent, const QString& noteName)
{
    QLabel* note = makeNote(parent, noteName);
    // Two lines: room for one field's report, which names the field as well.
    note->setMinimumHeight(2 * note->fontMetrics().height());
    auto* shared = new SharedNote(note);
    for (const NamedFileText& f : fields)
        shared->add(f);
    return note;
}

void KeepOnlyFileText(const NamedFileText& field, QLabel* sharedNote)
{
    for (QObject* child : sharedNote->children())
        if (auto* shared = dynamic_cast<SharedNote*>(child)) {
            shared->add(field);
            return;
        }
}

QLabel* KeepFileTextLength(QLineEdit* field, int maxLength)
{
    QLabel* note = makeNote(field->parentWidget(), field->objectName() + QStringLiteral("-note"));
    keepOnly(
        field, maxLength,
        [field, note](const QString& said) {
            say(note, leftOut(said));
            field->setAccessibleDescription(leftOut(said));
        },
        false);
    return note;
}

void SetFileText(QLineEdit* field, const QString& text)
{
    auto* fileText = dynamic_cast<FileText*>(const_cast<QValidator*>(field->validator()));
    if (fileText)
        fileText->loading = true;
    field->setText(text);
    if (fileText)
        fileText->loading = false;
}

}   // namespace tolva::widgets
