// The transcript's text and its line starts, kept in step.
#include "framework/qt/TranscriptLines.h"

#include <algorithm>

namespace {

// Keeps a text and the ascending list of its line starts in step through edits. Replace is the
// general edit: it turns other breaks into '\n' and uses LineOf to find which starts stay. Both
// appends note starts as they scan, and Append hands text with other breaks to Replace.
bool IsBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

AfxTranscriptLines::AfxTranscriptLines() : m_starts{0} {}

qsizetype AfxTranscriptLines::End(int nLine) const {
  return nLine + 1 < Count() ? Start(nLine + 1) - 1 : m_text.size();
}

QStringView AfxTranscriptLines::Line(int nLine) const {
  const qsizetype from = Start(nLine);
  return QStringView(m_text).sliced(from, End(nLine) - from);
}

int AfxTranscriptLines::LineOf(qsizetype nPos) const {
  const auto after = std::upper_bound(m_starts.begin() + 1, m_starts.end(), nPos);
  return static_cast<int>(after - m_starts.begin()) - 1;
}

qsizetype AfxTranscriptLines::Replace(qsizetype nFrom, qsizetype nTo, const QString& text) {
  nFrom = std::clamp<qsizetype>(nFrom, 0, m_text.size());
  nTo = std::clamp<qsizetype>(nTo, nFrom, m_text.size());
  // Lines that start inside the replaced text, or after it, are found again.
  const int nFirstMoved = LineOf(nFrom) + 1;
  const qsizetype nOldAfter = m_text.size() - nTo;
  std::vector<qsizetype> after(m_starts.begin() + nFirstMoved, m_starts.end());
  // A start at or before nTo had its break inside the replaced text, so it goes.
  after.erase(after.begin(), std::find_if(after.begin(), after.end(), [nTo](qsizetype s) { return s > nTo; }));
  m_starts.resize(static_cast<std::size_t>(nFirstMoved));

  QString in;
  const bool bPlain = std::none_of(text.begin(), text.end(), [](QChar c) { return c != u'\n' && IsBreak(c); });
  if (bPlain) {
    in = text;
  } else {
    in.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      in += IsBreak(c) ? QChar(u'\n') : c;
    }
  }
  m_text.replace(nFrom, nTo - nFrom, in);
  // All the text replaced, as a Clear does: what a long transcript held
  // goes back.
  if (nFrom == 0 && nOldAfter == 0) {
    m_text.squeeze();
    m_starts.shrink_to_fit();
  }
  for (qsizetype at = in.indexOf(u'\n'); at >= 0; at = in.indexOf(u'\n', at + 1)) m_starts.push_back(nFrom + at + 1);
  // How far the text behind the edit moved: "X" put over 1 to 4 of "ab\ncd\nef" leaves 6
  // characters, so 6 - 4 - 4 = -2 and the start at 6 becomes 4.
  const qsizetype shift = m_text.size() - nOldAfter - nTo;
  for (qsizetype s : after) m_starts.push_back(s + shift);
  return in.size();
}

bool AfxTranscriptLines::AppendAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return false;
  // The whole text has passed the check before anything changes. Each ASCII byte becomes one
  // character, so byte offsets serve as positions.
  const qsizetype base = m_text.size();
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
    m_starts.push_back(base + static_cast<qsizetype>(i) + 1);
  m_text.append(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

void AfxTranscriptLines::Append(const QString& text) {
  // The engine writes a line at a time: most text has plain breaks or none.
  const std::size_t nLines = m_starts.size();
  const qsizetype base = m_text.size();
  const QChar* p = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = p[i].unicode();
    if (c == u'\n') {
      m_starts.push_back(base + i + 1);
    } else if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      // The starts noted so far must go first: Replace would take them for lines behind the
      // insertion and keep them beside its own.
      m_starts.resize(nLines);
      Replace(base, base, text);
      return;
    }
  }
  m_text += text;
}
