#pragma once
// The lines of our tab-separated text tables (the built-in texts and the report engine's texts
// and language modules): one entry a line, fields in double quotes.

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The data lines of a text with their line numbers: comments ('#') and empty lines left out,
// a CR before the LF dropped.
std::vector<std::pair<int, QString>> TextDataLines(const QString& text);
// The text between the enclosing double quotes of a field; false when it has none.
bool UnquoteField(QStringView field, QString& out);
