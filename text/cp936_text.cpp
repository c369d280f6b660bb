#include "text/cp936_text.h"

#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "text/utf16_text.h"
#else
#include <iconv.h>
#include <cerrno>
#endif

namespace brindlemoor {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

#ifdef _WIN32

constexpr UINT kCodePage936 = 936;

// One character's bytes; nothing when they stand for none.
std::wstring WidenCp936Character(std::string_view bytes) {
  const int size = MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes.data(),
                      static_cast<int>(bytes.size()), wide.data(), size);
  return wide;
}

// Code page 936 bytes; `usedDefault` tells whether a character had none.
std::string NarrowToCp936(std::wstring_view wide, BOOL* usedDefault) {
  const int size =
      WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(),
                          static_cast<int>(wide.size()), nullptr, 0, nullptr, usedDefault);
  if (size <= 0) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), narrow.data(), size, nullptr, usedDefault);
  return narrow;
}

// Windows gives the bytes code page 936 leaves to users (and 0xFF) characters
// of the Private Use Area; they stand for nothing a device means, and iconv's
// CP936 refuses them, so both systems show them alike.
bool IsPrivateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

}  // namespace

std::string Cp936ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  // One character at a time, as iconv is driven elsewhere: a sequence that
  // stands for none becomes U+FFFD and only its first byte is passed over.
  std::wstring wide;
  while (!bytes.empty()) {
    const std::size_t length =
        bytes.size() > 1 && IsDBCSLeadByteEx(kCodePage936, static_cast<BYTE>(bytes[0])) ? 2 : 1;
    const std::wstring character = WidenCp936Character(bytes.substr(0, length));
    if (character.size() == 1 && !IsPrivateUse(character[0])) {
      wide += character;
      bytes.remove_prefix(length);
    } else {
      wide += L'\xFFFD';
      bytes.remove_prefix(1);
    }
  }
  return Narrow(wide);
}

std::optional<std::string> Utf8ToCp936(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  const std::optional<std::wstring> wide = WidenExactly(text);
  if (!wide) return std::nullopt;
  BOOL usedDefault = FALSE;
  std::string bytes = NarrowToCp936(*wide, &usedDefault);
  // Bytes that read back as another text (a Private Use character) hold no
  // character of code page 936.
  if (usedDefault || bytes.empty() || Cp936ToUtf8(bytes) != text) return std::nullopt;
  return bytes;
}

#else

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One converter per direction and thread: opening one costs far more than a cell.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  enum class Stop { kDone, kInvalid };

  // Converts as much as it can; `input` is left at the first byte it could not take.
  Stop Convert(std::string_view& input, std::string& output) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char buffer[256];
    while (!input.empty()) {
      char* in = const_cast<char*>(input.data());
      std::size_t inLeft = input.size();
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(handle_, &in, &inLeft, &out, &outLeft);
      const int error = errno;
      output.append(buffer, static_cast<std::size_t>(out - buffer));
      input.remove_prefix(input.size() - inLeft);
      if (rc == static_cast<std::size_t>(-1) && error != E2BIG) return Stop::kInvalid;
    }
    return Stop::kDone;
  }

 private:
  iconv_t handle_;
};

Converter& FromCp936() {
  thread_local Converter converter("UTF-8", "CP936");
  return converter;
}

Converter& ToCp936() {
  thread_local Converter converter("CP936", "UTF-8");
  return converter;
}

}  // namespace

std::string Cp936ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string text;
  while (FromCp936().Convert(bytes, text) == Converter::Stop::kInvalid) {
    text += kReplacementCharacter;
    bytes.remove_prefix(1);
  }
  return text;
}

std::optional<std::string> Utf8ToCp936(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string bytes;
  if (ToCp936().Convert(text, bytes) != Converter::Stop::kDone) return std::nullopt;
  return bytes;
}

#endif

}  // namespace brindlemoor
