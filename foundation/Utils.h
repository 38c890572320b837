#pragma once
// Small stateless helpers shared by the whole program: placeholder replacement in localised
// texts, A-Z in lower case, the "|||" keys of price and product lists, name=value lines of a
// server answer, size fitting and distances for drawings and print layouts, font size <-> text
// height, the temporary folder, opening a file with the desktop's default program, the font-name
// list rule and the shortened form of a path for menus.

#include <QString>
#include <QStringList>

// Every occurrence of pattern replaced by replacement (exact, case-sensitive). Text inserted by
// a replacement is never searched again, so a replacement that contains the pattern is
// inserted once per original occurrence. An empty pattern finds nothing.
QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement);

// The letters A-Z in lower case and every other character as it stands (QString::toLower
// lowers every letter): how the catalogue's names and the bill's rows are compared.
QChar LowerAZ(QChar c);
QString LowerAZ(const QString& text);

// first + "|||" + second: the key of an article code and the library it belongs to.
QString JoinPairKey(const QString& first, const QString& second);

// When separator occurs in text: left = the text before its first occurrence, right = the text
// after it. Otherwise (or with an empty separator) left = text and right = empty.
void SplitAtSeparator(const QString& separator, const QString& text, QString& left, QString& right);

// SplitAtSeparator("|||", key, first, second).
void SplitPairKey(const QString& key, QString& first, QString& second);

// The value of the line "name=value" in a text whose lines end in CR LF, in LF alone or at the
// end of the text: the text after the first occurrence of name + "=" up to the end of its line.
// Empty when name + "=" does not occur.
QString ExtractKeyValue(const QString& text, const QString& name);

// The folder for temporary files, ending in a path separator.
QString GetTempFolder();

// Shrinks width x height proportionally into maxWidth x maxHeight. A size already smaller than
// the box in both directions is never enlarged. A size or a box with a side of 0 or less is
// left unchanged.
void ScaleSizeToFit(float& width, float& height, float maxWidth, float maxHeight);

// ScaleSizeToFit on integers: computed in single precision, both results rounded to the nearest
// integer with halves to even. An unchanged size keeps its exact integer values.
void ScaleSizeToFitInt(int& width, int& height, int maxWidth, int maxHeight);

// Euclidean distance between two points; exact for any pair of 32-bit coordinates up to the
// precision of a double (no integer overflow).
double PointDistance(int x1, int y1, int x2, int y2);

// Point size of a font -> height of a schematic text: round(size * 13 / 3), halves to even.
int FontSizeToTextHeight(int size);
// Height of a schematic text -> point size of a font: round(height * 3 / 13), halves to even.
int TextHeightToFontSize(int height);

// Asks the desktop to open file with its default program, in folder (empty: the current
// folder). An executable file is started directly with parameters (split like a shell command
// line); any other file or a URL goes to xdg-open, which takes no parameters. showMode is the
// window show state the caller asks for; the desktop decides it here. Never blocks and never
// throws; returns whether a process could be started, which callers are free to ignore.
bool ShellOpenFile(const QString& file, const QString& parameters, const QString& folder, int showMode);

// Font-name list rule: appends faceName to list unless the list is not empty and its last entry
// equals faceName without regard to case, so that one face met several times in a row (once
// per character set) is listed once. The list keeps the order in which the faces are met.
void AppendFontFaceName(QStringList& list, const QString& faceName);

// The display form of a path for menus: the first folders, "...", the file name, in at most 40
// characters (for instance C:\Programmi\Ondaschema\...\schema.qmx); a result that would still
// be longer is cut to 37 characters followed by "...". Paths of at most 40 characters, and paths
// of fewer than three parts, are returned unchanged. Both "\" and "/" separate parts; each
// separator kept in the result is the one the path had there. Lengths count characters.
QString ShortenPathForDisplay(const QString& path);
