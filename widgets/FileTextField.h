#pragma once
// A field whose text goes into a fixed field of a game file on every keystroke. The file
// keeps only Windows-1252 characters, and only so many of them; a box per keystroke would be
// in the way, and a '?' or a cut tail in the record would change the text without a word.
#include <QString>

class QLabel;
class QLineEdit;

// Makes `field` keep only the characters a game file can hold, and at most `maxLength` of
// them (in place of QLineEdit's own limit, which cuts without a word). Of what is typed,
// pasted or dropped into the field, the characters the file cannot hold are left out, and
// so is what goes past the limit; the field's own text is never cut to make room. The note
// returned names what was left out ("Left out "日本": not Windows-1252."), until a change
// of the field's text loses nothing; it is empty otherwise. The caller places the note by the
// field. Its text is also the field's accessible description, so that a screen reader reads
// it with the field; the note's object name is the field's followed by "-note".
QLabel* KeepOnlyFileText(QLineEdit* field, int maxLength);
