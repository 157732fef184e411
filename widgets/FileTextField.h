#pragma once
// A field whose text goes into a fixed field of a game file on every keystroke. The file
// keeps only Windows-1252 characters, and only so many of them; a box per keystroke would be
// in the way, and a '?' or a cut tail in the record would change the text without a word.
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace tolva::widgets {

// Makes `field` keep only the characters a game file can hold, and at most `maxLength` of
// them (in place of QLineEdit's own limit, which cuts without a word). Of what is typed,
// pasted or dropped into the field, the characters the file cannot hold are left out, and
// so is what goes past the limit; the field's own text is never cut to make room. The note
// returned names what was left out ("Left out "日本": not Windows-1252."), until a change
// of the field's text loses nothing; it is empty otherwise. The caller places the note by the
// field. Its text is also the field's accessible description, so that a screen reader reads
// it with the field; the note's object name is the field's followed by "-note".
QLabel* KeepOnlyFileText(QLineEdit* field, int maxLength);

// One of several such fields that share a note, by the name the note gives it.
struct NamedFileText {
    QLineEdit* field;
    int maxLength;
    QString name;   // as its label reads, without the colon: "Shortname (1)"
};
// The same for fields that have no room for a note each: each keeps what the file can hold
// as above, and the one note returned (a child of `parent`, named `noteName`, two lines
// high) says which field left out what ("Shortname (1): left out "日本": not Windows-1252.").
// It tells of the latest field to leave something out; once that field's next change loses
// nothing, of the one before it that still has something to say. Each field's accessible
// description is its own part ("Left out "日本": not Windows-1252.").
QLabel* KeepOnlyFileText(const std::vector<NamedFileText>& fields, QWidget* parent, const QString& noteName);
// Adds a field to a note made by the call above, for fields made after it (rows that come
// and go); a field destroyed takes its part of the note with it.
void KeepOnlyFileText(const NamedFileText& field, QLabel* sharedNote);

// The limit alone, for a field whose dialog refuses on OK a text with characters the file
// cannot hold (RefuseUnkeptCharacters) and so keeps them while typing: only what goes past
// `maxLength` is left out, and named by the note returned as above.
QLabel* KeepFileTextLength(QLineEdit* field, int maxLength);

// Shows a text the file holds in a field made by one of the calls above as it stands, even
// past the field's limit: the limit and the filter are for what is typed, pasted or dropped.
// The field's note has nothing more to say of it.
void SetFileText(QLineEdit* field, const QString& text);

}   // namespace tolva::widgets
