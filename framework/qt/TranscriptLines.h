// The transcript's text as lines: one string, and where each line starts.
#pragma once

#include <QString>
#include <QStringView>

#include <string_view>
#include <vector>

class AfxTranscriptLines {
 public:
  AfxTranscriptLines();

  const QString& Text() const { return m_text; }
  qsizetype Length() const { return m_text.size(); }
  int Count() const { return static_cast<int>(m_starts.size()); }
  qsizetype Start(int nLine) const { return m_starts[static_cast<std::size_t>(nLine)]; }
  // Where the line's text ends, before its break.
  qsizetype End(int nLine) const;
  QStringView Line(int nLine) const;
  // The line that holds a position; a break belongs to the line it ends.
  int LineOf(qsizetype nPos) const;

  // Each of "\r\n", '\r', '\n', U+2028 and U+2029 breaks the line and is
  // kept as one '\n', as the user sees it: a copy gives the same text back.
  // The position where the text went in, and how long it became.
  qsizetype Replace(qsizetype nFrom, qsizetype nTo, const QString& text);
  void Append(const QString& text);
  // The same for UTF-8 text that is all ASCII without '\r'; false, with
  // nothing changed, for any other.
  bool AppendAscii(std::string_view text);

 private:
  QString m_text;
  std::vector<qsizetype> m_starts;
};
