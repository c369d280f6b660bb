#include "config/profile_edit.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_bytes.h"
#include "files/text_conventions.h"

namespace brindlemoor {
namespace {

template <class Char>
bool IsBlank(Char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

template <class Char>
std::basic_string_view<Char> Trim(std::basic_string_view<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Section and key names are ASCII; the profile functions match them in any case.
template <class Char>
bool SameName(std::basic_string_view<Char> text, std::string_view name) {
  const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                    [&](Char a, char b) { return lower(static_cast<int>(a)) == lower(b); });
}

template <class Char>
std::basic_string<Char> Widened(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// One line of the file and its end, which the last line may lack.
template <class Char>
struct Line {
  std::basic_string_view<Char> text;
  std::basic_string_view<Char> end;
};

template <class Char>
std::vector<Line<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<Line<Char>> lines;
  while (!text.empty()) {
    const auto newline = text.find(Char('\n'));
    auto line = text.substr(0, newline);
    std::basic_string_view<Char> end;
    if (newline != text.npos) {
      const std::size_t cr = !line.empty() && line.back() == Char('\r') ? 1 : 0;
      end = text.substr(newline - cr, cr + 1);
      line.remove_suffix(cr);
      text.remove_prefix(newline + 1);
    } else {
      text = {};
    }
    lines.push_back({line, end});
  }
  return lines;
}

template <class Char>
std::basic_string<Char> Edit(std::basic_string_view<Char> text, std::string_view section,
                             std::string_view key, std::string_view value,
                             std::string_view defaultLineEnd) {
  const std::vector<Line<Char>> lines = SplitLines(text);
  // The file's own line ends, where it has any.
  std::basic_string<Char> lineEnd = Widened<Char>(defaultLineEnd);
  for (const Line<Char>& line : lines) {
    if (!line.end.empty()) {
      lineEnd = line.end;
      break;
    }
  }
  std::basic_string<Char> entry = Widened<Char>(key);
  entry += Char('=');
  entry += Widened<Char>(value);

  // Where the section is, and its key.
  std::optional<std::size_t> header;
  std::optional<std::size_t> lastEntry;  // its last line that is not blank
  std::optional<std::size_t> keyLine;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto content = Trim(lines[i].text);
    if (!content.empty() && content.front() == Char('[')) {
      if (header) break;  // only the first section of the name counts
      const auto close = content.find(Char(']'));
      const auto name = Trim(content.substr(1, close == content.npos ? content.npos : close - 1));
      if (SameName(name, section)) {
        header = i;
        lastEntry = i;
      }
      continue;
    }
    if (!header || content.empty()) continue;
    lastEntry = i;
    if (keyLine || content.front() == Char(';')) continue;
    const auto equals = content.find(Char('='));
    if (equals != content.npos && SameName(Trim(content.substr(0, equals)), key)) keyLine = i;
  }

  std::basic_string<Char> edited;
  const auto append = [&](const Line<Char>& line) {
    edited += line.text;
    edited += line.end;
  };
  if (!header) {
    for (const Line<Char>& line : lines) append(line);
    if (!lines.empty() && lines.back().end.empty()) edited += lineEnd;
    edited += Char('[');
    edited += Widened<Char>(section);
    edited += Char(']');
    edited += lineEnd;
    edited += entry;
    edited += lineEnd;
    return edited;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (keyLine && i == *keyLine) {
      // The key keeps its place, its indent and its spelling.
      const auto& line = lines[i].text;
      std::size_t indent = 0;
      while (indent < line.size() && IsBlank(line[indent])) ++indent;
      const auto equals = line.find(Char('='));
      edited += line.substr(0, indent);
      edited += Trim(line.substr(0, equals));
      edited += Char('=');
      edited += Widened<Char>(value);
      edited += lines[i].end.empty() ? std::basic_string_view<Char>(lineEnd) : lines[i].end;
      continue;
    }
    append(lines[i]);
    if (!keyLine && i == *lastEntry) {
      if (lines[i].end.empty()) edited += lineEnd;
      edited += entry;
      edited += lineEnd;
    }
  }
  return edited;
}

enum class Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };

std::u16string Utf16Units(std::string_view bytes, Encoding encoding) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(encoding == Encoding::kUtf16LittleEndian ? first | second << 8
                                                                            : first << 8 | second);
  }
  return units;
}

std::string Utf16Bytes(std::u16string_view units, Encoding encoding) {
  std::string bytes;
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += encoding == Encoding::kUtf16LittleEndian ? low : high;
    bytes += encoding == Encoding::kUtf16LittleEndian ? high : low;
  }
  return bytes;
}

}  // namespace

std::string WithProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value, std::string_view lineEnd) {
  Encoding encoding = Encoding::kBytes;
  std::size_t mark = 0;
  if (file.starts_with("\xEF\xBB\xBF")) {
    mark = 3;
  } else if (file.starts_with("\xFF\xFE")) {
    encoding = Encoding::kUtf16LittleEndian;
    mark = 2;
  } else if (file.starts_with("\xFE\xFF")) {
    encoding = Encoding::kUtf16BigEndian;
    mark = 2;
  }
  std::string edited(file.substr(0, mark));
  const std::string_view body = file.substr(mark);
  if (encoding == Encoding::kBytes) {
    return edited + Edit<char>(body, section, key, value, lineEnd);
  }
  // An odd last byte is no character, and stays as it was after the text.
  const std::u16string units = Utf16Units(body, encoding);
  edited += Utf16Bytes(Edit<char16_t>(units, section, key, value, lineEnd), encoding);
  if (body.size() % 2 != 0) edited += body.back();
  return edited;
}

bool WriteProfileString(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::string_view value, FileFailure* failure) {
  const std::u8string utf8 = path.u8string();
  const std::string utf8Path(utf8.begin(), utf8.end());
  std::string bytes;
  std::error_code error;
  // Only a regular file is read: a pipe or a device could keep the window
  // waiting, and WriteWholeFile says why it takes no such thing.
  if (std::filesystem::is_regular_file(path, error)) {
    auto read = ReadFileBytes(utf8Path, error);
    if (!read) {
      // Written without what it holds, the file would lose it.
      if (failure) *failure = {FileStep::kRead, utf8Path, FileObstacle::kSystemError, error};
      return false;
    }
    bytes = std::move(*read);
  }
  const std::string_view lineEnd = kSystemText.crLfLineEnds ? "\r\n" : "\n";
  return WriteWholeFile(utf8Path, WithProfileValue(bytes, section, key, value, lineEnd), failure);
}

}  // namespace brindlemoor
